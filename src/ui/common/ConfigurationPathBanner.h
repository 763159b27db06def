#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QHBoxLayout;

namespace brevlon {

// One breadcrumb of the configuration path.
struct PathStep {
    QString name;
    bool completed = true;

    bool operator==(const PathStep&) const = default;
};

// A breadcrumb line of the configuration choices made so far, for example
// SMTP → Email Request → IMAP; completed steps in bold green, pending ones grey.
class ConfigurationPathBanner : public QFrame {
    Q_OBJECT

  public:
    static constexpr const char* EMPTY_TEXT = "Select an email provider to begin";

    explicit ConfigurationPathBanner(QWidget* parent = nullptr);

    void set_path_steps(const QList<PathStep>& steps);
    void clear_path();
    const QList<PathStep>& steps() const { return steps_; }

  private:
    void rebuild();

    QHBoxLayout* layout_ = nullptr;
    QList<PathStep> steps_;
};

} // namespace brevlon
