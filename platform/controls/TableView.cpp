/*
 * Shows only the rows currently in view, each in a cell from the data source, and keeps every
 * other cell for reuse. m_visibleCells maps row numbers to the cells on screen, and
 * m_reusableCells holds set-aside cells, oldest first. layoutRows works out the row range from the
 * bounds, whose y is the scroll offset, and is driven by scrolling, setFrame and reloadData. The
 * selection is stored as an index path rather than on a cell, so a selected row that scrolls back
 * into view is shown selected again. Cells report taps back through cellWasTapped.
 */
#include "platform/controls/TableView.h"

#include "platform/controls/TableViewCell.h"

#include <algorithm>
#include <cmath>

namespace ui {

std::shared_ptr<TableView> TableView::create(const gfx::Rect& frame) {
    return std::make_shared<TableView>(frame);
}

TableView::TableView(const gfx::Rect& frame) : ScrollView(frame) {
    setBackgroundColor(gfx::Color::white());
    setShowsHorizontalScrollIndicator(false);
}

void TableView::setDelegate(const std::weak_ptr<TableViewDelegate>& delegate) {
    m_tableDelegate = delegate;
    // The same object gets scroll callbacks through the base class, while m_tableDelegate gives
    // typed access for didSelectRowAtIndexPath.
    ScrollView::setDelegate(delegate);
}

void TableView::setFrame(const gfx::Rect& frame) {
    View::setFrame(frame);
    // Content height is rows times 44, so 10 rows give 440.
    setContentSize({bounds().width, m_numberOfRows * kRowHeight});
    layoutRows();
}

void TableView::reloadData() {
    // Calls out to the data source may drop every other reference to the table, so this keeps it
    // alive until the method returns.
    auto protector = shared_from_this();
    // Cells are set aside before the data source is asked for rows, so its cellForRowAtIndexPath
    // can dequeue them again.
    for (auto& [row, cell] : m_visibleCells)
        enqueue(cell);
    m_visibleCells.clear();
    m_selectedRow.reset();
    auto source = m_dataSource.lock();
    const int rows = source ? source->numberOfRowsInSection(*this, 0) : 0;
    m_numberOfRows = std::max(0, rows);
    setContentSize({bounds().width, m_numberOfRows * kRowHeight});
    // Fewer rows than before may leave the offset past the end.
    const double maximum = std::max(0.0, m_numberOfRows * kRowHeight - bounds().height);
    if (contentOffset().y > maximum)
        setContentOffset({contentOffset().x, maximum});
    layoutRows();
    setNeedsDisplay();
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    // A cell without an identifier is only taken off screen and is never reused.
    if (cell->reuseIdentifier().empty())
        return;
    m_reusableCells.push_back(cell);
    if (m_reusableCells.size() > kMaxReusableCells)
        m_reusableCells.pop_front();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    // Searching from the back returns the most recently set aside cell with this identifier.
    auto it = std::find_if(m_reusableCells.rbegin(), m_reusableCells.rend(),
                           [&](const auto& cell) { return cell->reuseIdentifier() == identifier; });
    if (it == m_reusableCells.rend())
        return nullptr;
    auto cell = *it;
    // std::next(it).base() turns the reverse iterator into the forward iterator for the same
    // element.
    m_reusableCells.erase(std::next(it).base());
    cell->prepareForReuse();
    return cell;
}

gfx::Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
    return {0, indexPath.row * kRowHeight, bounds().width, kRowHeight};
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    if (indexPath.section != 0)
        return nullptr;
    auto it = m_visibleCells.find(indexPath.row);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (const auto& [row, shown] : m_visibleCells)
        if (shown.get() == &cell)
            return IndexPath{0, row};
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> rows;
    for (const auto& [row, cell] : m_visibleCells)
        rows.push_back({0, row});
    return rows;
}

void TableView::layoutRows() {
    auto protector = shared_from_this();
    const gfx::Rect b = bounds();
    int first = 0, last = -1;
    if (m_numberOfRows > 0 && b.height > 0) {
        // With bounds y 100 and height 300, first = floor(100/44) = 2 and last = ceil(400/44) − 1
        // = 9, both clamped to the real rows. With no rows or zero height the range stays empty
        // (0..−1), so every cell is set aside.
        first = std::clamp(static_cast<int>(std::floor(b.y / kRowHeight)), 0, m_numberOfRows - 1);
        last = std::clamp(static_cast<int>(std::ceil((b.y + b.height) / kRowHeight)) - 1, first,
                          m_numberOfRows - 1);
    }
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (it->first < first || it->first > last) {
            enqueue(it->second);
            it = m_visibleCells.erase(it);
        } else {
            // Cells that stay are given their frame again, picking up a changed width.
            it->second->setFrame(rectForRowAtIndexPath({0, it->first}));
            ++it;
        }
    }
    auto source = m_dataSource.lock();
    if (!source)
        return;
    for (int row = first; row <= last; ++row) {
        if (m_visibleCells.count(row))
            continue;
        auto cell = source->cellForRowAtIndexPath(*this, {0, row});
        // The data source may have reloaded the table from inside the call.
        if (!cell || row >= m_numberOfRows || m_visibleCells.count(row))
            continue;
        cell->setFrame(rectForRowAtIndexPath({0, row}));
        cell->layoutSubviews();
        cell->setSelected(m_selectedRow && m_selectedRow->row == row);
        // Below the scroll indicators.
        insertSubviewAtIndex(cell, 0);
        m_visibleCells[row] = std::move(cell);
    }
}

void TableView::contentOffsetDidChange() {
    layoutRows();
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath) {
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= m_numberOfRows)
        return;
    if (m_selectedRow)
        deselectRowAtIndexPath(*m_selectedRow);
    m_selectedRow = indexPath;
    // A selected row that is out of view has no cell; layoutRows marks its cell when it appears.
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath) {
    // Does nothing unless this row is the selected one.
    if (m_selectedRow != indexPath)
        return;
    m_selectedRow.reset();
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false);
}

void TableView::cellWasTapped(TableViewCell& cell) {
    auto protector = shared_from_this();
    auto indexPath = indexPathForCell(cell);
    // A cell that is no longer in view is not in the map, so its tap is ignored.
    if (!indexPath)
        return;
    selectRowAtIndexPath(*indexPath);
    if (auto delegate = m_tableDelegate.lock())
        delegate->didSelectRowAtIndexPath(*this, *indexPath);
}

} // namespace ui
