/*
 * Tests a table view whose rows and selection callbacks come from one Rows object, which serves as
 * both its data source and its delegate. The fixture puts a 220-high table at y 40 in a 320x480
 * window and gives it 20 rows on a manual clock. The tests check that only rows in view get cells
 * and that cells leaving the view are reused, that a drag scrolls, and that reloading asks for the
 * rows again. They also check that taps select a row and tell the delegate, that drags do not, and
 * that the selected row is drawn highlighted.
 */
#include "platform/controls/TableView.h"
#include "platform/controls/TableViewCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// Rows named "row N"; every cell shares one identifier, so any cell set aside can show any row.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Reports the same count whatever section is asked about.
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(names.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& indexPath) override {
        // Reuses a cell set aside by the table when one exists, and only otherwise creates one.
        // made counts the creations, which is how the tests see reuse. names.at throws for a row
        // past the list.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = ui::TableViewCell::create("row");
            ++made;
        }
        cell->textLabel()->setText(names.at(indexPath.row));
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        selected.push_back(indexPath.row);
    }

    std::vector<std::string> names;
    int made = 0;
    std::vector<int> selected;
};

// Builds count names such as "row 0" to "row 19"; the prefix lets a reload tell new names from
// old.
std::vector<std::string> rowNames(int count, const std::string& prefix = "row ") {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i));
    return names;
}

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        ui::Compositor::shared().reset();
        loop.useManualClock(1000);
        rows->names = rowNames(20);
        // Five rows in view.
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
        // Loading after the table is in its window makes it ask for the rows in view right away.
        table->reloadData();
    }
    void TearDown() override {
        app.reset();
        loop.cancelAllTimers();
    }

    // The texts of the rows with cells, top first.
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& path : table->indexPathsForVisibleRows())
            texts.push_back(table->cellForRowAtIndexPath(path)->textLabel()->text());
        return texts;
    }
    void settle() {
        // Advances in 0.05 s steps until no timer is left. The cap of 200 steps, 10 s in all,
        // keeps a timer that keeps rescheduling from hanging the test.
        for (int i = 0; i < 200 && loop.scheduledTimerCount() > 0; ++i)
            loop.advance(0.05);
    }

    ui::Application& app = ui::Application::shared();
    core::RunLoop& loop = core::RunLoop::main();
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<ui::TableView> table = ui::TableView::create({0, 40, 320, 220});
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

} // namespace

TEST_F(TableViewTest, OnlyTheRowsInViewHaveCellsAndScrolledAwayCellsAreReused) {
    EXPECT_EQ(table->contentSize().height, 20 * ui::TableView::kRowHeight);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"row 0", "row 1", "row 2", "row 3", "row 4"}));
    EXPECT_EQ(rows->made, 5);
    // Row 3 starts at 3 * 44 = 132, so rows are 44 high and cells are placed in content
    // coordinates.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->frame(), gfx::Rect(0, 3 * 44, 320, 44));

    // Half a row down: one more row peeks in at the bottom.
    table->setContentOffset({0, 22});
    // At offset 22 the view spans 22 to 242, which touches rows 0 to 5, since row 5 runs from 220
    // to 264. That is six rows, so exactly one new cell is made.
    EXPECT_EQ(shownTexts().size(), 6u);
    EXPECT_EQ(rows->made, 6);

    // Far down: the cells that left the view show the new rows; no cell is made.
    table->setContentOffset({0, 10 * 44});
    // At offset 440 the view spans 440 to 660, rows 10 to 14. Row 15 starts at 660, so it stays
    // out of view.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"row 10", "row 11", "row 12", "row 13", "row 14"}));
    EXPECT_EQ(rows->made, 6);
}

TEST_F(TableViewTest, ADragWithTheFingerShowsLaterRows) {
    app.touchDown({160, 240});
    // The finger moves up 12 points every 0.02 s, 120 points over 0.2 s, so the lift carries
    // speed. settle lets the scroll run out.
    for (int i = 1; i <= 10; ++i) {
        loop.advance(0.02);
        app.touchMove({160, 240 - 12.0 * i});
    }
    app.touchUp({160, 120});
    settle();
    ASSERT_GT(table->contentOffset().y, 100);
    const auto first = table->indexPathsForVisibleRows().front().row;
    // The first visible row is the offset divided by the 44-point row height, rounded down.
    EXPECT_EQ(first, static_cast<int>(table->contentOffset().y / 44));
    EXPECT_EQ(shownTexts().front(), "row " + std::to_string(first));
}

TEST_F(TableViewTest, ReloadAsksForTheRowsAgain) {
    table->setContentOffset({0, 10 * 44});
    rows->names = rowNames(2, "new ");
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 2);
    // Two rows are only 88 high, less than the 220-high table, so the only valid offset is 0.
    EXPECT_EQ(table->contentOffset().y, 0); // the old offset lies past the shorter list's end
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"new 0", "new 1"}));

    rows->names.clear();
    table->reloadData();
    EXPECT_TRUE(table->indexPathsForVisibleRows().empty());
    // With no rows, no cell may stay behind as a subview, not even one that is set aside.
    for (const auto& view : table->subviews())
        EXPECT_EQ(std::dynamic_pointer_cast<ui::TableViewCell>(view), nullptr);
}

TEST_F(TableViewTest, ATapSelectsItsRowAndTellsTheDelegate) {
    // Row 2 is at y 88 to 132 in the table, which starts at 40 in the window.
    app.touchDown({100, 40 + 100});
    app.touchUp({100, 40 + 100});
    EXPECT_EQ(rows->selected, std::vector<int>{2});
    ASSERT_TRUE(table->indexPathForSelectedRow());
    EXPECT_EQ(table->indexPathForSelectedRow()->row, 2);
    auto cell = table->cellForRowAtIndexPath({0, 2});
    EXPECT_TRUE(cell->isSelected());
    // The selected cell draws its label white, and a deselected one goes back to black.
    EXPECT_EQ(cell->textLabel()->textColor(), gfx::Color::white());

    // A finger held still long enough reaches the cell too; the old selection goes.
    app.touchDown({100, 40 + 10});
    // The touch at window y 50 is table y 10, which lies in row 0. It is held 0.2 s without
    // moving.
    loop.advance(0.2);
    app.touchUp({100, 40 + 10});
    EXPECT_EQ(rows->selected, (std::vector<int>{2, 0}));
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(cell->textLabel()->textColor(), gfx::Color::black());

    // A drag selects nothing.
    app.touchDown({100, 200});
    // Five moves of 10 points make this a drag, so the tap path never selects.
    for (int i = 1; i <= 5; ++i)
        app.touchMove({100, 200 - 10.0 * i});
    app.touchUp({100, 150});
    EXPECT_EQ(rows->selected.size(), 2u);
}

TEST_F(TableViewTest, SelectedCellsDrawTheBlueHighlight) {
    table->selectRowAtIndexPath({0, 1});
    auto image = ui::Compositor::shared().renderView(*table);
    ASSERT_TRUE(image);
    // The samples are taken in the table's own coordinates: y 20 is inside row 0, y 64 is inside
    // row 1, and y 43 is the last line of row 0.
    const gfx::Color plain = image->pixelAt(300, 20);
    const gfx::Color selected = image->pixelAt(300, 44 + 20);
    const gfx::Color separator = image->pixelAt(300, 43);
    EXPECT_EQ(plain, gfx::Color::white());
    EXPECT_GT(selected.b, 0.8);
    EXPECT_LT(selected.r, 0.1);
    EXPECT_LT(separator.r, 0.95);
    // The separator line is a light grey, with red between 0.8 and 0.95.
    EXPECT_GT(separator.r, 0.8);
}
