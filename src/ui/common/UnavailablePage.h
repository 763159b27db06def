#pragma once

#include <QWidget>

namespace brevlon {

// Stands in for a view that this version does not offer yet.
class UnavailablePage : public QWidget {
    Q_OBJECT

  public:
    explicit UnavailablePage(const QString& title, QWidget* parent = nullptr);

    QString notice() const;

  private:
    QString notice_;
};

} // namespace brevlon
