#pragma once

#include "hall/hall_objects.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

// A number typed on the keypad for one of the designer's boxes; what names the value in the
// message shown when it is no whole number from min to max (then nothing is taken).
std::optional<int> typed_number(const QString& typed, int min, int max, const QString& what);

// Sides of a table on the map, in pixels: large enough for its name and status strip.
inline constexpr int min_table_side = 40;
inline constexpr int max_table_side = 2000;
inline constexpr int max_relay_port = 999;

// The table settings TFM_OBJECT_SIZE ("Настройки стола"): height, width, the power-relay channel
// and the shape of one table, with a preview of the shape. Each box is typed on the keypad; the
// window only collects the values, the designer stores them.
class TFM_OBJECT_SIZE final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_OBJECT_SIZE(const object_placement& placement, QWidget* parent = nullptr);

    const object_placement& placement() const { return p_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class shape_kind { square, rounded, round };
    QLineEdit* number_box(const char* name, int value);
    QPushButton* shape_button(const char* name, const QString& text, shape_kind kind);
    void type_into(QLineEdit* box);
    void choose_shape(shape_kind kind);
    void show_template();

    object_placement p_;
    shape_kind shape_kind_ = shape_kind::square;
    QLineEdit* edt_height_ = nullptr;
    QLineEdit* edt_width_ = nullptr;
    QLineEdit* edt_port_ = nullptr;
    QWidget* pnl_preview_ = nullptr;
    QPushButton* btn_template_ = nullptr;
};
