/*
 * Keeps the wizard's unfinished state in a JSON file and restores it. load() hands the bytes to
 * parse(), which checks the overall structure and has read_step() check each step's values against
 * schema(). Any check that fails calls damaged(), whose exception load() turns into a logged
 * warning and an empty result, so a partly read state is never returned. save() goes the other
 * way, converting values with to_json() and replacing the file in one step; it uses the same
 * exception for its own failures.
 */
#include "ui/wizards/WizardProgressFile.h"

#include "services/imap/ImapConnectionTester.h"
#include "utils/Logger.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

namespace {

// TEXT must be a JSON string, OPTIONAL_TEXT may also be null, and FLAG must be true or false.
enum class Kind { TEXT, OPTIONAL_TEXT, FLAG };

// The data keys each step may hold and their kinds; other keys are ignored.
const QMap<QString, QList<std::pair<QString, Kind>>>& schema() {
    // A new entry of a step has to be listed here or it is lost on loading. save() does not
    // consult this table: it writes whatever keys a step's map holds, so secrets must be kept out
    // by whoever fills WizardProgress.
    static const QMap<QString, QList<std::pair<QString, Kind>>> keys{
        {QStringLiteral("welcome"), {}},
        {QStringLiteral("database"),
         {{QStringLiteral("use_default"), Kind::FLAG}, {QStringLiteral("custom_path"), Kind::OPTIONAL_TEXT}}},
        {QStringLiteral("email_config"),
         {{QStringLiteral("provider"), Kind::TEXT},
          {QStringLiteral("smtp_host"), Kind::TEXT},
          {QStringLiteral("smtp_port"), Kind::TEXT},
          {QStringLiteral("smtp_user"), Kind::TEXT}}},
        {QStringLiteral("sender"),
         {{QStringLiteral("org_name"), Kind::TEXT},
          {QStringLiteral("sender_name"), Kind::TEXT},
          {QStringLiteral("sender_email"), Kind::TEXT},
          {QStringLiteral("reply_to"), Kind::TEXT}}},
        {QStringLiteral("import"),
         {{QStringLiteral("skip_import"), Kind::FLAG}, {QStringLiteral("import_file"), Kind::OPTIONAL_TEXT}}},
    };
    return keys;
}

constexpr int MAX_TEXT_LENGTH = 4096;
constexpr qint64 MAX_FILE_SIZE = 256 * 1024;

// Does not return, which is why the checks below need no else branch after calling it. The message
// travels as UTF-8, and both catch blocks decode it as such.
[[noreturn]] void damaged(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

// Expects a value already known to be a string; toString() would turn anything else into an empty
// text without complaint.
QString checked_text(const QJsonValue& value, const QString& key) {
    const QString text = value.toString();
    if (text.size() > MAX_TEXT_LENGTH)
        damaged(QStringLiteral("\"%1\" is too long").arg(key));
    if (ImapConnectionTester::has_control_character(text))
        damaged(QStringLiteral("\"%1\" contains control characters").arg(key));
    return text;
}

QVariantMap read_step(const QJsonObject& object, const QString& step) {
    QVariantMap data;
    // Walks the schema and not the object, so unknown keys are never looked at. A key absent from
    // the file stays absent from the map, leaving the step to apply its own default.
    for (const auto& [key, kind] : schema().value(step)) {
        if (!object.contains(key))
            continue;
        const QJsonValue value = object.value(key);
        switch (kind) {
        case Kind::FLAG:
            if (!value.isBool())
                damaged(QStringLiteral("\"%1\" is not true or false").arg(key));
            data.insert(key, value.toBool());
            break;
        case Kind::OPTIONAL_TEXT:
            if (value.isNull()) {
                // Stored as an invalid QVariant, which to_json() writes as null again.
                data.insert(key, QVariant());
                break;
            }
            [[fallthrough]];
        case Kind::TEXT:
            if (!value.isString())
                damaged(QStringLiteral("\"%1\" is not a text").arg(key));
            data.insert(key, checked_text(value, key));
            break;
        }
    }
    return data;
}

WizardProgress parse(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        damaged(error.errorString());
    if (!document.isObject())
        damaged(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();
    WizardProgress progress;
    const QJsonValue index = root.value(QStringLiteral("current_index"));
    const double number = index.toDouble(-1);
    // 2.0 is accepted and 2.5 is refused. An integer outside the range is not damage: the clamp
    // below turns 9 into 5, the summary, and -3 into 0.
    if (!index.isDouble() || number != std::trunc(number))
        damaged(QStringLiteral("\"current_index\" is not an integer"));
    // Clamped before the conversion: a number beyond int's range has no int value.
    progress.current_index =
        static_cast<int>(std::clamp(number, 0.0, static_cast<double>(WizardProgressFile::STEP_COUNT - 1)));
    const QJsonValue steps = root.value(QStringLiteral("steps"));
    if (!steps.isUndefined() && !steps.isObject())
        damaged(QStringLiteral("\"steps\" is not an object"));
    for (const QString& step : WizardProgressFile::step_keys()) {
        // If "steps" is missing, toObject() yields an empty object and every step is passed over.
        const QJsonValue value = steps.toObject().value(step);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isObject())
            damaged(QStringLiteral("step \"%1\" is not an object").arg(step));
        progress.steps.insert(step, read_step(value.toObject(), step));
    }
    const QJsonValue completed = root.value(QStringLiteral("completed"));
    if (!completed.isUndefined() && !completed.isArray())
        damaged(QStringLiteral("\"completed\" is not a list"));
    // More lenient than the checks above: of ["sender", "other", 7] only "sender" is kept, and the
    // rest is dropped without an error.
    for (const QJsonValue& entry : completed.toArray())
        if (entry.isString() && WizardProgressFile::step_keys().contains(entry.toString()))
            progress.completed << entry.toString();
    return progress;
}

QJsonValue to_json(const QVariant& value) {
    // In Qt 6 a QVariant holding a null QString is not itself null, so a blank entry is written as
    // "" and passes the TEXT check on loading.
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString();
}

// Qt indents by four; the file is read by people too and uses two.
QByteArray indented_by_two(const QByteArray& json) {
    QByteArray out;
    for (const QByteArray& line : json.split('\n')) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == ' ')
            ++blanks;
        // Only leading blanks are halved, 8 becoming 4; spaces inside values stay. JSON escapes
        // line breaks within strings, so no value can be split across lines here.
        out += QByteArray(blanks / 2, ' ') + line.mid(blanks) + '\n';
    }
    // toJson() ends with a line break, so the split yields a last empty piece that gained a break
    // of its own; one is removed again.
    out.chop(1);
    return out;
}

} // namespace

WizardProgressFile::WizardProgressFile(const QString& folder) : folder_(folder) {}

const QStringList& WizardProgressFile::step_keys() {
    static const QStringList keys{QStringLiteral("welcome"), QStringLiteral("database"), QStringLiteral("email_config"),
                                  QStringLiteral("sender"), QStringLiteral("import")};
    return keys;
}

QString WizardProgressFile::path() const {
    return QDir(folder_).filePath(QString::fromLatin1(FILE_NAME));
}

std::optional<WizardProgress> WizardProgressFile::load() const {
    QFile file(path());
    if (!file.exists())
        return std::nullopt;
    try {
        if (!file.open(QIODevice::ReadOnly))
            damaged(file.errorString());
        // Checked before readAll(), so an oversized file is never brought into memory.
        if (file.size() > MAX_FILE_SIZE)
            damaged(QStringLiteral("file is too large"));
        WizardProgress progress = parse(file.readAll());
        logger.info(QStringLiteral("Wizard progress restored"));
        return progress;
    } catch (const std::exception& e) {
        logger.warning(
            QStringLiteral("Failed to load wizard progress: %1; starting afresh").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

bool WizardProgressFile::save(const WizardProgress& progress) const {
    try {
        QDir dir(folder_);
        if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
            damaged(QStringLiteral("cannot create %1").arg(folder_));
        // Done on every save and not just after creating the folder, so a folder that already
        // existed is restricted too.
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QJsonObject steps;
        // Every step is written, those without entries as {}. After loading, such a step is
        // present in the map with no values.
        for (const QString& step : step_keys()) {
            QJsonObject data;
            const QVariantMap values = progress.steps.value(step);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                data.insert(it.key(), to_json(it.value()));
            steps.insert(step, data);
        }
        QJsonObject root{{QStringLiteral("current_index"), progress.current_index},
                         {QStringLiteral("steps"), steps},
                         {QStringLiteral("completed"), QJsonArray::fromStringList(progress.completed)}};
        // QSaveFile writes to a temporary file and replaces the real one on commit(). Leaving
        // early through an exception discards the temporary file and keeps the earlier progress.
        QSaveFile file(path());
        if (!file.open(QIODevice::WriteOnly))
            damaged(file.errorString());
        // Set before the contents are written, so the temporary file is restricted by the time it
        // holds them.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(indented_by_two(QJsonDocument(root).toJson(QJsonDocument::Indented)));
        // Also reports an earlier failed write(), whose result is therefore not checked
        // separately.
        if (!file.commit())
            damaged(file.errorString());
        // Entries of the user's organisation: readable by the user only.
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Failed to save wizard progress: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

void WizardProgressFile::remove() const {
    QFile::remove(path());
}

} // namespace brevlon
