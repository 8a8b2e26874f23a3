#pragma once

#include <QPushButton>

// A button whose text may be longer than the room the layout leaves it (a client's or an
// employee's name in the sales window's header at 1024×768): it shows as much as fits and ends
// with "…" instead of cutting a word off at the edge. text() stays the whole text.
class ElidedButton final : public QPushButton {
public:
    explicit ElidedButton(QWidget* parent = nullptr);

    // The text as it is drawn at the button's present size.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int text_room() const;
};
