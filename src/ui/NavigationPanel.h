#pragma once

#include "services/ThemeMode.h"

#include <QFrame>

class QLabel;
class QListWidget;

namespace brevlon {

// The left-hand column of the main window: the title and one row per view.
class NavigationPanel : public QFrame {
    Q_OBJECT

  public:
    explicit NavigationPanel(QWidget* parent = nullptr);

    // Adds a row; rows are shown in the order they are added.
    void add_entry(const QString& text, const QString& tooltip);
    void select_row(int row);
    int current_row() const;
    // The light colours for LIGHT; SYSTEM and DARK both take the dark ones.
    void apply_theme(ThemeMode mode);
    static QString style_sheet(ThemeMode mode);

    QListWidget* list() const { return list_; }
    QLabel* title() const { return title_; }

  signals:
    void row_changed(int row);

  private:
    QLabel* title_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace brevlon
