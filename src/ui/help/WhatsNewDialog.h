#pragma once

#include <QDialog>

class QCheckBox;
class QTextBrowser;

namespace brevlon {

class SettingsManager;

// The release notes of this version, from the Help menu.
class WhatsNewDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* SETTINGS_KEY = "whats_new_seen_version";

    explicit WhatsNewDialog(QWidget* parent = nullptr, const QString& notes_path = QString());

    // The version differs from the one stored as seen.
    static bool should_show();
    static QString version();

    QTextBrowser* browser() const { return browser_; }
    QCheckBox* dont_show_box() const { return dont_show_; }

  public slots:
    void done(int result) override;

  private:
    QTextBrowser* browser_ = nullptr;
    QCheckBox* dont_show_ = nullptr;
};

} // namespace brevlon
