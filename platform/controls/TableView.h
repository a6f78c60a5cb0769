#pragma once

#include "platform/controls/IndexPath.h"
#include "platform/controls/ScrollView.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class TableView;
class TableViewCell;

// Where a table view's rows come from.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& /*tableView*/) { return 1; }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    // The cell for a row, usually one dequeued by its reuse identifier and filled in again.
    // Null leaves the row empty.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                                 const IndexPath& indexPath) = 0;
};

// What a table view tells its delegate, on top of the scroll view's calls.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // The user tapped a row; it is selected when this is called.
    virtual void didSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
};

// A list of rows of equal height in one section, on a white background, scrolling vertically.
// Only the rows in view have cells: as the list scrolls, the cells that leave the view are kept
// by their reuse identifier and handed out again through dequeueReusableCellWithIdentifier.
//
// The rows are asked for again by reloadData, and after the frame changes through this class's
// setFrame (a table resized through a plain view pointer is laid out at its next scroll or reload).
class TableView : public ScrollView {
public:
    static constexpr double kRowHeight = 44;
    // Cells set aside for reuse beyond this many are let go, oldest first.
    static constexpr std::size_t kMaxReusableCells = 32;

    static std::shared_ptr<TableView> create(const gfx::Rect& frame = {});
    explicit TableView(const gfx::Rect& frame = {});
    std::string className() const override { return "TableView"; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
        m_dataSource = std::move(dataSource);
    }
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return m_tableDelegate.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(const std::weak_ptr<TableViewDelegate>& delegate);

    void setFrame(const gfx::Rect& frame);

    // Forgets every cell in view (they become reusable), asks the data source for the number of
    // rows and the cells in view again, and clears the selection.
    void reloadData();
    int numberOfRows() const noexcept { return m_numberOfRows; }
    // A cell set aside under the identifier, or null.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    // The cell showing the row, when the row is in view.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    gfx::Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    // The rows with cells, top first.
    std::vector<IndexPath> indexPathsForVisibleRows() const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selectedRow; }
    void selectRowAtIndexPath(const IndexPath& indexPath);
    void deselectRowAtIndexPath(const IndexPath& indexPath);

    // A cell of this table reports a tap: its row is selected and the delegate told.
    void cellWasTapped(TableViewCell& cell);

protected:
    void contentOffsetDidChange() override;

private:
    // Gives the rows in view their cells and sets the others' cells aside.
    void layoutRows();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_tableDelegate;
    int m_numberOfRows = 0;
    std::map<int, std::shared_ptr<TableViewCell>> m_visibleCells; // by row
    // Oldest first; only the newest kMaxReusableCells are kept.
    std::deque<std::shared_ptr<TableViewCell>> m_reusableCells;
    std::optional<IndexPath> m_selectedRow;
};

} // namespace ui
