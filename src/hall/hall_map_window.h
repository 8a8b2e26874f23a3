#pragma once

#include "hall/hall_objects.h"

#include <QDialog>
#include <QHash>
#include <QTimer>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The hall map TFM_OBJECT_DESIGN ("Дизайнер столов"): the tables of one hall as large touch buttons
// at their stored places, green when free and red when an order sits on them, with the waiters'
// orders under each name. Mode "use" chooses a table for the sales window; mode "of" is the
// waiter's interface, where a tap opens a new order on a free table or the waiter's order on a
// busy one. The buttons are kept between redraws and only moved, recaptioned and recoloured.
class TFM_OBJECT_DESIGN final : public QDialog {
    Q_OBJECT
public:
    TFM_OBJECT_DESIGN(const QString& type, int order_id, int object_id, QWidget* parent = nullptr);

    void show_restaruant_map();
    // The chosen table in mode "use" (0: "Без стола" or none).
    int chosen_object_id() const { return chosen_object_; }
    QPushButton* get_object_by_tag(int object_id) const { return buttons_.value(object_id); }
    const placed_objects& objects() const { return objects_; }

    // How the map opens the sales window: (close_interface, order id, object id for a new order).
    // The program's own opener unless a test puts another; an empty one restores it.
    using SalesOpener = std::function<void(bool& close_interface, int order_id, int object_id)>;
    static void set_sales_opener(SalesOpener opener);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show_loc();
    void choose_location(QPushButton* button);
    QPushButton* table_button(const placed_object& o);
    void btn_temp_objClick(int object_id);
    void open_order_by_object(int object_id);
    void open_sales(int order_id, int object_id);
    void show_time();

    QString type_;
    int income_order_id_ = 0;
    int income_object_id_ = 0;
    int chosen_object_ = 0;
    int location_id_ = 0;
    placed_objects objects_;
    QHash<int, QPushButton*> buttons_;
    QWidget* map_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* loc_panel_ = nullptr;
    QVBoxLayout* loc_layout_ = nullptr;
    QPushButton* cur_loc_ = nullptr;
    QLabel* lbl_time_ = nullptr;
    QTimer tmr_clock_;
};

// The entry other windows use: shows the map in the mode, modally. chosen is false when the window
// was left without a table; in mode "use", "Без стола" chooses no table ("Нет", id 0, percent 0).
// Mode "game" (time tariffs) is refused with a message until that mode exists.
struct object_choice_result {
    bool chosen = false;
    chosen_object object;
};
object_choice_result choose_object(const QString& type, int order_id, int object_id);

// The sales window's table button opens the map in mode "use" on workplaces with useTableDesign.
void install_table_map();
