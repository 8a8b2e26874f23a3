// Notes on order lines and the order's comment, without a window.
#include "sales/line_notes.h"

#include <gtest/gtest.h>

namespace {

order_table_struct soup()
{
    order_table_struct l;
    l.item_id = 135;
    // Both names start the same. clear_line_notes must bring item_name back to "Суп".
    l.item_name = l.prot_item_name = "Суп";
    return l;
}

}  // namespace

TEST(LineNotes, PreparedNotesFollowTheNameAndComeOffTogether)
{
    order_table_struct line = soup();
    add_line_note(line, "без лука");
    add_line_note(line, "острый");
    // Prepared notes are joined with ", " inside one pair of parentheses. clear_line_notes removes
    // all of them at once.
    EXPECT_EQ(line.item_name, "Суп(без лука, острый)");
    EXPECT_EQ(line.note, "без лука, острый");
    clear_line_notes(line);
    EXPECT_EQ(line.item_name, "Суп");
    EXPECT_EQ(line.note, "");
}

TEST(LineNotes, ATypedNoteReplacesTheNotesAndAnEmptyOneClearsThem)
{
    order_table_struct line = soup();
    add_line_note(line, "без лука");
    // A typed note does not add to the prepared one but replaces it.
    set_manual_note(line, "без соли");
    EXPECT_EQ(line.item_name, "Суп(без соли)");
    EXPECT_EQ(line.note, "без соли");
    // An empty typed note clears both the shown name and the note.
    set_manual_note(line, "");
    EXPECT_EQ(line.item_name, "Суп") << "the screen shows no note the kitchen will not get";
    EXPECT_EQ(line.note, "");
}

TEST(LineNotes, SavedPutAsideAndComboLinesTakeNoNote)
{
    // A saved line (status 1) and a put-aside line (temp 1) get the same refusal. A combo line has
    // its own refusal. A new line gets an empty string, meaning allowed.
    const struct {
        const char* what;
        int status, temp, complex;
        QString refusal;
    } cases[] = {
        {"new", 0, 0, 0, ""},
        {"saved", 1, 0, 0, "Позиция сохранена, установить примечание невозможно!"},
        {"put aside", 0, 1, 0, "Позиция сохранена, установить примечание невозможно!"},
        {"combo", 0, 0, 1, "Нельзя установить примечание к комбо!"},
    };
    for (const auto& c : cases) {
        order_table_struct line = soup();
        line.status = c.status;
        line.temp = c.temp;
        line.complex = c.complex;
        EXPECT_EQ(line_note_refusal(line), c.refusal) << c.what;
    }
}

TEST(LineNotes, TheOrderCommentEndsEachLineOnceAndDoesNotGrow)
{
    const struct {
        QString memo;
        QString note;
    } cases[] = {
        {"", ""},
        {"  \n", ""},
        {"к 18:00", "к 18:00\r\n"},
        {"к 18:00\nбез звонка", "к 18:00\r\nбез звонка\r\n"},
        {"к 18:00\n", "к 18:00\r\n"},
        {"к 18:00\r\n", "к 18:00\r\n"},
    };
    // Text that is empty or only whitespace gives no comment. Each remaining line ends with CRLF
    // once, whether it came with LF, CRLF or no break at all.
    for (const auto& c : cases)
        EXPECT_EQ(order_note_text(c.memo), c.note) << c.memo.toStdString();
    // Shown again in the memo (line breaks as the memo has them) and accepted unchanged: the same text.
    QString note = order_note_text("к 18:00\nбез звонка");
    // Three round trips through the memo's LF breaks must give the same text, so each
    // edit-and-accept does not add another line end.
    for (int i = 0; i < 3; ++i)
        note = order_note_text(QString(note).replace("\r\n", "\n"));
    EXPECT_EQ(note, "к 18:00\r\nбез звонка\r\n");
}
