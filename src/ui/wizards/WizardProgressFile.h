#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace brevlon {

// What a cancelled getting-started wizard remembers: the step it was on, the
// entries of the steps (never a secret) and which steps were completed with
// "Next" (a skipped step applies nothing at Finish).
struct WizardProgress {
    int current_index = 0;
    // Keys "welcome", "database", "email_config", "sender", "import".
    QMap<QString, QVariantMap> steps;
    QStringList completed;
};

// "wizard_progress.json" in the per-user folder. The file is outside input:
// every value is checked for its type and for control characters, and a
// damaged file reads as no progress at all.
class WizardProgressFile {
  public:
    static constexpr const char* FILE_NAME = "wizard_progress.json";
    static constexpr int STEP_COUNT = 6;

    explicit WizardProgressFile(const QString& folder);

    QString path() const;
    // Nothing when the file is missing or damaged (the damage is logged).
    std::optional<WizardProgress> load() const;
    // Written whole or not at all, into a folder only the user can read.
    // False (logged) on failure.
    bool save(const WizardProgress& progress) const;
    void remove() const;

    // The step keys in order; index 5 (the summary) has no data.
    static const QStringList& step_keys();

  private:
    QString folder_;
};

} // namespace brevlon
