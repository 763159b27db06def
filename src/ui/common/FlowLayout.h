#pragma once

#include <QLayout>
#include <QList>

namespace brevlon {

// Places its widgets left to right at their preferred size and wraps to a
// new line when the next one would pass the right edge.
class FlowLayout : public QLayout {
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int margin = 0, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

  private:
    // Places the items in rect (or only measures, when test_only); returns the height used.
    int do_layout(const QRect& rect, bool test_only) const;

    QList<QLayoutItem*> items_;
};

} // namespace brevlon
