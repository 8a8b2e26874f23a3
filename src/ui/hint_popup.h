#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

// Hint popup: a small frameless window near the finger that shows one page per message, flips
// pages with a "1 of 3" counter and hides itself after a short while. Links in a page open with
// the system's handler. Made once and reused.
class HintPopup final : public QWidget {
    Q_OBJECT
public:
    static constexpr int show_ms = 2000;
    static constexpr int max_width = 500;
    static constexpr int max_height = 450;

    explicit HintPopup(QWidget* parent = nullptr);

    // Replaces the pages; does not show the popup.
    void set_pages(const QStringList& messages);
    // Shows the first page near global point pos (kept inside that screen).
    void popup_at(const QPoint& pos);

    int page_count() const { return pages_.size(); }
    int current_page() const { return current_; }
    void show_page(int index);

private:
    void open_link(const QString& link);
    void fit_size();

    QStringList pages_;
    int current_ = 0;
    QScrollArea* area_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    QTimer* hide_timer_ = nullptr;
};
