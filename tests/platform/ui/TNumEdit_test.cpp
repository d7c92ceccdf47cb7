// The numeric edit under the Brazilian format (decimal ",", thousands "."): typing through real
// key events, reading the text, writing, focus and range rules, with the beep counted.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "platform/core/FormatSettings.h"
#include "platform/ui/TNumEdit.h"
#include "support/QtApp.h"

namespace {

// A window with the edit and a plain line edit beside it, so that tests can move the focus away
// and back. Each test gets a new fixture, hence an empty edit and a beep count that starts at 0.
class NumEdit : public testing_support::QtFixture {
protected:
    NumEdit()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new ui::TNumEdit(&window, core::FormatSettings::brazil());
        // The name matters to the reading test, where a text equal to it counts as 0.
        edit->setObjectName("NumEdit1");
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        // Replaces the audible beep with a counter the tests can compare.
        edit->Beep = [this] { ++beeps; };
        window.show();
        window.activateWindow();
        // A widget holds the keyboard focus only in an active window, so this wait comes before
        // setFocus. It is an EXPECT because ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    /// Types `keys` ('\b' is Backspace) with real key events.
    void type(const QString& keys)
    {
        for (QChar c : keys)
            if (c == u'\b')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClick(edit, c.toLatin1());
    }

    QWidget window;
    ui::TNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    int beeps = 0;
};

// One typing case. For example, decimals 2, text "12345", caret 1 and key "," gives "1,2345", cut
// to "1,23" with the caret at 2, behind the separator.
struct Typing {
    // Becomes the test's name, so it must be unique and made of letters, digits and underscores.
    const char* name;
    int decimals;
    const char* text; // while focused
    int caret; // -1: everything selected
    const char* keys;
    const char* expected;
    int expectedCaret;
    // One for each refused key: "a x" counts three, the space included.
    int expectedBeeps;
};

// The caret counts characters from the left; keys are typed in order.
const Typing typing[] = {
    {"digits_replace_a_selected_text", 2, "0,00", -1, "12", "12", 2, 0},
    {"comma_types_the_separator", 2, "12", 2, ",5", "12,5", 4, 0},
    {"point_types_the_separator_too", 2, "12", 2, ".5", "12,5", 4, 0},
    {"a_second_separator_moves_the_caret_behind_the_first", 2, "1234,50", 2, ".", "1234,50", 5, 0},
    {"the_separator_beeps_without_decimals", 0, "12", 2, ",", "12", 2, 1},
    {"letters_beep_and_are_dropped", 2, "12", 2, "a x", "12", 2, 3},
    {"minus_makes_a_positive_value_negative", 2, "5", 1, "-", "-5", 2, 0},
    {"minus_makes_a_negative_value_positive", 2, "-5", 2, "-", "5", 1, 0},
    {"minus_leaves_zero", 2, "0", 1, "-", "0", 1, 0},
    {"minus_replaces_a_selected_text", 2, "12,00", -1, "-3", "-3", 2, 0},
    {"nothing_goes_before_the_sign", 2, "-5", 0, "1", "-5", 0, 1},
    {"the_sign_toggles_at_the_start_too", 2, "-5", 0, "-", "5", 0, 0},
    {"a_new_separator_cuts_to_the_decimals", 2, "12345", 1, ",", "1,23", 2, 0},
    {"typing_after_full_decimals_overwrites_from_the_right", 2, "12,34", 3, "9", "12,93", 4, 0},
    {"typing_at_the_end_of_full_decimals_beeps", 2, "12,34", 5, "9", "12,34", 5, 1},
    {"backspace_at_the_end_of_full_decimals_deletes", 2, "12,34", 5, "\b", "12,3", 4, 0},
    {"backspace_after_the_separator_deletes_one_digit", 2, "12,34", 4, "\b", "12,4", 3, 0},
    {"the_integer_part_takes_digits_freely", 2, "12,34", 1, "5", "152,34", 2, 0},
    {"decimals_fill_up_to_their_count", 3, "1,2", 3, "345", "1,234", 5, 1},
};

class NumEditTyping : public NumEdit, public ::testing::WithParamInterface<Typing> {};

TEST_P(NumEditTyping, FollowsTheTypingRules)
{
    const Typing& t = GetParam();
    // The decimals go first because changing them changes the number the edit shows. The caret
    // goes last because setText moves it to the end.
    edit->setDecimals(t.decimals);
    ASSERT_TRUE(edit->hasFocus());
    edit->setText(QString::fromUtf8(t.text));
    if (t.caret < 0)
        edit->selectAll();
    else
        edit->setCursorPosition(t.caret);
    type(QString::fromUtf8(t.keys));
    EXPECT_EQ(edit->text(), QString::fromUtf8(t.expected));
    EXPECT_EQ(edit->cursorPosition(), t.expectedCaret);
    // Also proves that taking the focus and setting the text made no sound.
    EXPECT_EQ(beeps, t.expectedBeeps);
}

INSTANTIATE_TEST_SUITE_P(PtBr, NumEditTyping, ::testing::ValuesIn(typing),
                         [](const auto& info) { return std::string(info.param.name); });

struct Reading {
    const char* text;
    double value;
};

TEST_F(NumEdit, ReadsDigitsAndTheFirstSeparator)
{
    // Points are dropped as thousands marks, so "1.2.3" is 123. The first comma starts the
    // decimals and later ones are skipped while their digits still count: "12,3,4" is 12.34.
    // "NumEdit1" would read as 1 by its digits, but it equals the object's name and gives 0.
    const Reading cases[] = {
        {"abc", 0},        {"-0", 0},       {"-0,00", 0},   {"1.234,50", 1234.5}, {"-12,5", -12.5},
        {"12,3,4", 12.34}, {",5", 0.5},     {"1.2.3", 123}, {"R$ 7,25", 7.25},    {"-abc", 0},
        {"", 0},           {"NumEdit1", 0}, // the control's name: the design-time placeholder
        {"0012", 12},
    };
    for (const Reading& r : cases) {
        edit->setText(QString::fromUtf8(r.text));
        EXPECT_DOUBLE_EQ(edit->Value(), r.value) << r.text;
    }
}

TEST_F(NumEdit, WritesFixedAndShowsSeparatorsWithoutTheFocus)
{
    edit->setValue(1234.5);
    // While focused the text has no thousands separators, even though showing them is on.
    EXPECT_EQ(edit->text(), "1234,50");
    EXPECT_EQ(edit->selectedText(), "1234,50"); // focused: all selected
    other->setFocus();
    // displayedText is what gets painted, and here it gains the points once the focus has left.
    EXPECT_EQ(edit->displayedText(), "1.234,50");
    edit->setShowSeparator(false);
    EXPECT_EQ(edit->displayedText(), "1234,50");
    edit->setShowSeparator(true);
    edit->setValue(-1234567.891);
    EXPECT_EQ(edit->displayedText(), "-1.234.567,89");
    edit->setDecimals(0);
    // Rounded, not cut: 1234567.89 becomes 1.234.568.
    EXPECT_EQ(edit->displayedText(), "-1.234.568");
    EXPECT_EQ(edit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // The folder must exist before save, which does not create it. The result of save is not
    // checked, so a missing picture does not fail the test.
    QDir().mkpath(QStringLiteral(KAVRO_BINARY_DIR "/screenshots"));
    window.grab().save(QStringLiteral(KAVRO_BINARY_DIR "/screenshots/tnumedit.png"));
}

TEST_F(NumEdit, FocusRewritesInFixedNotationAndSelectsAll)
{
    // The text is set while unfocused, so the rewrite seen below comes from gaining the focus.
    other->setFocus();
    edit->setText("1.234,5");
    // A click near the left edge would normally put the caret there and clear the selection; here
    // the full selection must outlast the press and the release.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), "1234,50");
    EXPECT_EQ(edit->selectedText(), "1234,50");
    type("7");
    // The one key replaces everything, because the whole text was selected.
    EXPECT_EQ(edit->text(), "7");
}

TEST_F(NumEdit, LeavingOutOfRangeKeepsTheFocus)
{
    edit->MinValue = 1;
    edit->MaxValue = 10;
    edit->setText("11");
    other->setFocus();
    // Lets pending events run, so that the focus is examined only once it has settled.
    QTest::qWait(20);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(edit->hasFocus());
    // The refused value is also rewritten with its two decimals and selected, ready to be typed
    // over.
    EXPECT_EQ(edit->selectedText(), "11,00");
    int events = 0;
    edit->OnOutOfRange = [&](ui::TNumEdit&) { ++events; };
    // The first try was above the maximum; this one is below the minimum, so both ends are
    // covered.
    edit->setText("0,5");
    other->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(beeps, 1); // the event replaces the beep
    EXPECT_TRUE(edit->hasFocus());
    // The limit itself is allowed: 10 with a maximum of 10 lets the focus go.
    edit->setText("10");
    other->setFocus();
    QTest::qWait(20);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(events, 1);
    // Both limits 0: no range.
    edit->MinValue = edit->MaxValue = 0;
    edit->setFocus();
    // Negative and far from 0, so it would be refused if 0 to 0 were taken as a real range.
    edit->setText("-99");
    other->setFocus();
    QTest::qWait(20);
    EXPECT_TRUE(other->hasFocus());
}

} // namespace
