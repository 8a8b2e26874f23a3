/*
 * Builds each prompt window with sample content for screenshots without running its modal loop.
 * Each maker creates the window, fills it through prepare or by setting text in Edit1, and then
 * lays it out. demo_windows pairs each maker with a name in a fixed order.
 */
#include "tools/demo_windows.h"

#include "ui/hint_popup.h"
#include "ui/info_window.h"
#include "ui/keypad_window.h"
#include "ui/message_window.h"
#include "ui/virtual_keyboard.h"

#include <QLayout>
#include <QLineEdit>

namespace {

// Lays the window out as it would be on screen, so grab() renders the real geometry.
QWidget* laid_out(QWidget* w)
{
    // Polishing the window and every child applies style sheets and fonts before sizes are
    // computed.
    w->ensurePolished();
    for (QWidget* child : w->findChildren<QWidget*>())
        child->ensurePolished();
    // Activating the layout sets the children's geometry without showing the window.
    if (w->layout())
        w->layout()->activate();
    return w;
}

void type_into(QWidget* window, const QString& text)
{
    // Does nothing when the window has no line edit named Edit1. Otherwise setText replaces
    // whatever prepare put there.
    if (auto* edit = window->findChild<QLineEdit*>(QStringLiteral("Edit1")))
        edit->setText(text);
}

}  // namespace

QWidget* make_demo_message_window()
{
    auto* w = new TFM_MESSAGE;
    w->prepare(QStringLiteral("Смена успешно открыта."), {});
    return laid_out(w);
}

QWidget* make_demo_dlg_message_window()
{
    auto* w = new TFM_MESSAGE;
    w->prepare(QStringLiteral("Вы действительно хотите закрыть смену?"), QStringLiteral("dlg"));
    return laid_out(w);
}

QWidget* make_demo_help_message_window()
{
    auto* w = new TFM_MESSAGE;
    w->prepare(QStringLiteral("Сотрудник не может работать на данном рабочем месте!"),
               QStringLiteral("HELP: Чтобы сотрудник мог работать на этом рабочем месте нужно:\r\n"
                              "1) Зайти в личный кабинет;\r\n"
                              "2) На рабочем столе выбрать справочник \"Сотрудники\";\r\n"
                              "3) Выбрать нужного сотрудника и на вкладке \"Доступы\" в разделе "
                              "\"Рабочие места\", указать те рабочие места на которых может работать сотрудник."));
    return laid_out(w);
}

QWidget* make_demo_number_keypad()
{
    auto* w = new TFM_KEY_BOARD;
    w->prepare(QStringLiteral("1"), false, QStringLiteral("Введите количество"), true);
    // "1.5" shows a fractional quantity in the number keypad.
    type_into(w, QStringLiteral("1.5"));
    return laid_out(w);
}

QWidget* make_demo_password_keypad()
{
    auto* w = new TFM_KEY_BOARD;
    w->prepare({}, true, QStringLiteral("Введите пароль"), false);
    // In password mode the typed code appears masked.
    type_into(w, QStringLiteral("1234"));
    return laid_out(w);
}

QWidget* make_demo_virtual_keyboard()
{
    auto* w = new TFM_VIRTUAL_BOARD;
    // The keyboard needs no prepare call, and the sample text goes straight into Edit1.
    type_into(w, QStringLiteral("Столик у окна"));
    return laid_out(w);
}

QWidget* make_demo_info_window()
{
    auto* w = new TFM_INF_FORM;
    return laid_out(w);
}

QWidget* make_demo_hint_popup()
{
    auto* w = new HintPopup;
    // Three pages, the last holding a link, so the popup shows paging.
    w->set_pages({QStringLiteral("Нажмите на стол, чтобы открыть новый счет."),
                  QStringLiteral("Занятые столы отмечены цветом официанта."),
                  QStringLiteral("Подробнее: <a href=\"https://help.quorelpos.kz\">инструкция</a>")});
    return laid_out(w);
}

std::vector<DemoWindow> demo_windows()
{
    // The names serve as file names for the screenshots, and this order is the one callers get.
    return {
        {QStringLiteral("message_plain"), make_demo_message_window},
        {QStringLiteral("message_dlg"), make_demo_dlg_message_window},
        {QStringLiteral("message_help"), make_demo_help_message_window},
        {QStringLiteral("keypad_number"), make_demo_number_keypad},
        {QStringLiteral("keypad_password"), make_demo_password_keypad},
        {QStringLiteral("virtual_keyboard"), make_demo_virtual_keyboard},
        {QStringLiteral("info_window"), make_demo_info_window},
        {QStringLiteral("hint_popup"), make_demo_hint_popup},
    };
}
