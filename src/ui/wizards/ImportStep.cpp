/*
 * Lets the user skip the import or name a CSV file, and gives a first impression of that file.
 * "Browse..." and restored data both go through set_import_file(), which selects the import
 * option, fills in the path and has analyse() describe the contents. Changes to the radio button
 * or the path lead to update_state(), the only place here that sets the step's validity; what
 * analyse() finds is shown but blocks nothing. save() and get_data() both rely on import_file(),
 * so an empty path counts as skipping.
 */
#include "ui/wizards/ImportStep.h"

#include "ui/theme/TextTone.h"
#include "utils/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

namespace {

// These spellings match the "import" entry of the schema in WizardProgressFile.cpp. That schema
// ignores keys it does not know, so a key renamed only here would be lost when saved progress is
// loaded.
const QString KEY_SKIP = QStringLiteral("skip_import");
const QString KEY_FILE = QStringLiteral("import_file");
// Enough to count the lines of a mailing list without reading a huge file whole.
constexpr qint64 MAX_ANALYSED_BYTES = 16 * 1024 * 1024;

} // namespace

ImportStep::ImportStep(QWidget* parent)
    : BaseWizardStep(QStringLiteral("Import"), QStringLiteral("Import existing subscribers (optional)"), true, parent) {
    add_heading(QStringLiteral("Import Subscribers"));
    add_description(QStringLiteral("Import your existing subscriber list from a CSV file. This step is optional - "
                                   "you can skip it and add subscribers later."));
    skip_radio_ = new QRadioButton(QStringLiteral("Skip import - I'll add subscribers later"), this);
    skip_radio_->setObjectName(QStringLiteral("skip_import_radio"));
    skip_radio_->setChecked(true);
    import_radio_ = new QRadioButton(QStringLiteral("Import subscribers from CSV file"), this);
    import_radio_->setObjectName(QStringLiteral("import_radio"));
    content_layout()->addWidget(skip_radio_);
    content_layout()->addWidget(import_radio_);
    auto* row = new QHBoxLayout();
    file_edit_ = new QLineEdit(this);
    file_edit_->setObjectName(QStringLiteral("import_file_edit"));
    file_edit_->setPlaceholderText(QStringLiteral("Select a CSV file..."));
    browse_button_ = new QPushButton(QStringLiteral("Browse..."), this);
    row->addWidget(file_edit_, 1);
    row->addWidget(browse_button_);
    content_layout()->addLayout(row);
    info_label_ = new QLabel(this);
    info_label_->setObjectName(QStringLiteral("import_info"));
    // The label shows the header line of the chosen file; as plain text, any markup in that line
    // appears literally instead of being rendered.
    info_label_->setTextFormat(Qt::PlainText);
    info_label_->setWordWrap(true);
    content_layout()->addWidget(info_label_);

    auto* format = new QGroupBox(QStringLiteral("CSV Format Requirements"), this);
    auto* format_layout = new QVBoxLayout(format);
    auto* columns = new QLabel(QStringLiteral("Your CSV file should have columns for:\n  - email (required)\n"
                                              "  - first_name (optional)\n  - last_name (optional)\n"
                                              "  - consent (optional: yes/no)"),
                               format);
    columns->setStyleSheet(QStringLiteral("font-family: monospace;"));
    auto* example =
        new QLabel(QStringLiteral("email,first_name,last_name,consent\njane@example.org,Jane,Doe,yes"), format);
    example->setStyleSheet(QStringLiteral("font-family: monospace; ") + muted_style(11));
    format_layout->addWidget(columns);
    format_layout->addWidget(example);
    content_layout()->addWidget(format);
    status_label_ = new QLabel(this);
    status_label_->setObjectName(QStringLiteral("import_status"));
    status_label_->setAlignment(Qt::AlignCenter);
    content_layout()->addWidget(status_label_);
    content_layout()->addStretch();

    // Radio buttons with the same parent exclude each other, so this signal fires for a switch in
    // either direction and skip_radio_ needs no connection.
    connect(import_radio_, &QRadioButton::toggled, this, &ImportStep::update_state);
    connect(file_edit_, &QLineEdit::textChanged, this, &ImportStep::update_state);
    connect(browse_button_, &QPushButton::clicked, this, &ImportStep::browse);
    // The skip option was checked before the signals were connected, so this call is what first
    // disables the path widgets and marks the step valid.
    update_state();
}

void ImportStep::browse() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select CSV File"), QDir::homePath(),
                                                      QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    if (!path.isEmpty())
        set_import_file(path);
}

void ImportStep::set_import_file(const QString& path) {
    // Selecting the option first enables the path field. The analysis is called directly because
    // setText() with an unchanged path emits no signal.
    import_radio_->setChecked(true);
    file_edit_->setText(path);
    analyse(path);
}

// Reads no more than MAX_ANALYSED_BYTES, so for a larger file the count covers only its beginning.
// Lines are split without regard to CSV quoting: a quoted field with a line break adds to the
// count, hence "approximately".
void ImportStep::analyse(const QString& path) {
    QFile file(path);
    const auto show = [this](const QString& text, TextTone tone) {
        status_label_->setText(text);
        status_label_->setStyleSheet(QStringLiteral("color: %1;").arg(text_tone_colour(tone).name()));
    };
    if (!file.open(QIODevice::ReadOnly)) {
        info_label_->setText(QStringLiteral("Error reading file: %1").arg(file.errorString()));
        logger.error(QStringLiteral("Error analyzing CSV file: %1").arg(file.errorString()));
        status_label_->clear();
        return;
    }
    const QString text = QString::fromUtf8(file.read(MAX_ANALYSED_BYTES));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Trailing blank lines are not records. "email\na\nb\n" splits into four pieces, loses the
    // last one and is reported as 2 records; a file with only a header is left with one line and
    // counts as empty.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() < 2) {
        info_label_->setText(QStringLiteral("File appears empty"));
        status_label_->clear();
        return;
    }
    const QString header = lines.first().trimmed();
    // The header is inserted last, so a "%1" or "%2" inside it is not taken for a place marker.
    info_label_->setText(
        QStringLiteral("Found approximately %1 records\nColumns: %2").arg(lines.size() - 1).arg(header));
    // A substring test on the whole line: "Email Address" passes as well as "email".
    if (header.contains(QLatin1String("email"), Qt::CaseInsensitive))
        show(QStringLiteral("File looks valid"), TextTone::SUCCESS);
    else
        show(QStringLiteral("Warning: 'email' column not found"), TextTone::WARNING);
}

void ImportStep::update_state() {
    const bool importing = import_radio_->isChecked();
    file_edit_->setEnabled(importing);
    browse_button_->setEnabled(importing);
    if (!importing) {
        set_valid(true);
        return;
    }
    // An empty path is not a file, so choosing the import without a path makes the step invalid.
    // "LIST.CSV" passes, while "list.csv.gz" fails because its suffix is "gz".
    const QFileInfo info(file_edit_->text().trimmed());
    set_valid(info.isFile() && info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0);
}

QString ImportStep::import_file() const {
    return import_radio_->isChecked() ? file_edit_->text().trimmed() : QString();
}

bool ImportStep::save() {
    if (import_file().isEmpty())
        logger.info(QStringLiteral("Import step skipped"));
    else
        logger.info(QStringLiteral("Import file selected: %1").arg(import_file()));
    return true;
}

QVariantMap ImportStep::get_data() const {
    const QString file = import_file();
    return {{KEY_SKIP, file.isEmpty()}, {KEY_FILE, file.isEmpty() ? QVariant() : QVariant(file)}};
}

void ImportStep::set_data(const QVariantMap& data) {
    const QString file = data.value(KEY_FILE).toString();
    // A missing skip flag counts as skipping, so a path is restored only when the flag is
    // explicitly false.
    if (!data.value(KEY_SKIP, true).toBool() && !file.isEmpty())
        set_import_file(file);
}

} // namespace brevlon
