#pragma once

#include "hall/hall_objects.h"

#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QTimer>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The hall map TFM_OBJECT_DESIGN ("Дизайнер столов"): the tables of one hall as large touch buttons
// at their stored places, green when free and red when an order sits on them, with the waiters'
// orders under each name. Mode "use" chooses a table for the sales window; mode "of" is the
// waiter's interface, where a tap opens a new order on a free table or the waiter's order on a
// busy one. Mode "create" is the designer of the site administrator: a tap offers to remove a table
// from the map, the status strip of a busy table frees it, and in designer mode the tables are
// dragged, sized and placed. The buttons are kept between redraws and only moved, recaptioned and
// recoloured.
class TFM_OBJECT_DESIGN final : public QDialog {
    Q_OBJECT
public:
    TFM_OBJECT_DESIGN(const QString& type, int order_id, int object_id, QWidget* parent = nullptr);

    void show_restaruant_map();
    // The chosen table in mode "use" (0: "Без стола" or none).
    int chosen_object_id() const { return chosen_object_; }
    QPushButton* get_object_by_tag(int object_id) const { return buttons_.value(object_id); }
    const placed_objects& objects() const { return objects_; }
    bool design_mode() const { return design_mode_; }
    int selected_object() const { return cur_obj_; }
    double zoom() const { return zoom_; }

    // How the map opens the sales window: (close_interface, order id, object id for a new order).
    // The program's own opener unless a test puts another; an empty one restores it.
    using SalesOpener = std::function<void(bool& close_interface, int order_id, int object_id)>;
    static void set_sales_opener(SalesOpener opener);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool creating() const { return type_ == QLatin1String("create"); }
    void build_bottom_row(QVBoxLayout* root);
    void show_loc();
    void fit_map(int right, int bottom);
    int scaled(int stored) const { return qRound(stored * zoom_); }
    void choose_location(QPushButton* button);
    QPushButton* table_button(const placed_object& o);
    void btn_temp_objClick(int object_id);
    void open_order_by_object(int object_id);
    void open_sales(int order_id, int object_id);
    void show_time();

    // The designer (hall_designer.cpp).
    QWidget* build_designer_panel();
    void add_designer_buttons(QHBoxLayout* bottom);
    void show_location_grid(const hall_locations& halls);
    void show_table();
    void show_unplaced_objects();
    void set_design_mode(bool on);
    void auto_place();
    void add_chosen_object();
    void remove_object(int object_id);
    void btn_temp_objStatusClick(int object_id);
    void drag_table(QPushButton* table, QEvent::Type type, QPoint global);
    void type_size(QLineEdit* box);
    void open_table_settings();
    bool designer_event(QObject* watched, QEvent* event);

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
    int default_height_ = 0;  // the size boxes: the size of a table without one of its own
    int default_width_ = 0;
    double zoom_ = 1.0;  // the map drawn larger on a larger screen (positions stay as stored)
    int map_right_ = 0;  // where the placed tables end
    int map_bottom_ = 0;

    bool design_mode_ = false;
    bool move_ = false;       // a drag is in progress
    QPoint p1_;               // where the drag began, on the screen
    QPoint drag_origin_;      // where the dragged table stood
    int cur_obj_ = 0;         // the table chosen in designer mode
    QListWidget* grid_locations_ = nullptr;
    QListWidget* grid_objects_ = nullptr;
    QWidget* pnl_designer_ = nullptr;
    QPushButton* btn_design_ = nullptr;
    QLineEdit* edt_height_ = nullptr;
    QLineEdit* edt_width_ = nullptr;
    QLabel* lbl_position_ = nullptr;
};

// The entry other windows use: shows the map in the mode, modally. chosen is false when the window
// was left without a table; in mode "use", "Без стола" chooses no table ("Нет", id 0, percent 0).
// Mode "create" is the designer; mode "game" (time tariffs) is refused with a message until that
// mode exists.
struct object_choice_result {
    bool chosen = false;
    chosen_object object;
};
object_choice_result choose_object(const QString& type, int order_id, int object_id);

// The sales window's table button opens the map in mode "use" on workplaces with useTableDesign.
void install_table_map();
