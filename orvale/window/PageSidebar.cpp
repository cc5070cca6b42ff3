/*
 * Shows a script's pages as a list and turns what the user does there into signals, leaving the
 * script unchanged. The script's current page decides the selected row: followCurrentPage() copies
 * it to m_currentRow and selects it, while a row the user picks is only reported. m_syncing marks
 * selection changes made by the code, so that handleSelectionChanged() does not report them as
 * choices. Insertions, removals and moves of the current page call animateChange() first, and only
 * then tell the motion what changed; the motion in turn repaints the list.
 */
#include "orvale/window/PageSidebar.h"

#include "orvale/app/ScriptModel.h"
#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/window/PageListModel.h"
#include "orvale/window/PageRowDelegate.h"
#include "orvale/window/PageRowMotion.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The list of pages, with the rows that are leaving drawn over it while they fade out.
class PageListView : public QListView {
public:
    PageListView(const PageRowMotion& motion, QWidget* parent) : QListView(parent), m_motion(motion) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The rows that are still in the list come first, so that the leaving ones lie on top of
        // them.
        QListView::paintEvent(event);
        const QList<PageRowMotion::Leaving> leaving = m_motion.leaving();
        if (leaving.isEmpty() || !model() || model()->rowCount() == 0)
            return;
        // A leaving row may have no index in the model any more, so its place is measured from the
        // first row. An empty list has no such row and draws none of them.
        const QRect first = visualRect(model()->index(0, 0));
        // The list's contents are painted on the viewport, not on the view itself, and the
        // rectangles from visualRect() are in its coordinates.
        QPainter painter(viewport());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (const PageRowMotion::Leaving& row : leaving) {
            // This counts on rows of equal height: if they are 30 pixels high, row 4 lies 120
            // pixels below the first. When the list is scrolled, the first row's rectangle has
            // moved too, so the offset stays right.
            option.rect = first.translated(0, first.height() * row.row);
            PageRowDelegate::Row shown;
            shown.index = row.row;
            shown.title = row.title;
            shown.read = row.read;
            shown.selection = row.selection;
            shown.opacity = row.opacity;
            PageRowDelegate::paintRow(&painter, option, shown);
        }
    }

private:
    const PageRowMotion& m_motion;
};

} // namespace

PageSidebar::PageSidebar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    m_model = new PageListModel(this);
    m_motion = new PageRowMotion(this);
    m_list = new PageListView(*m_motion, this);
    m_list->setModel(m_model);
    // The view does not take ownership of its delegate, so the list is made its parent.
    auto* delegate = new PageRowDelegate(m_list);
    delegate->setMotion(m_motion);
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setUniformItemSizes(true);
    // Neither the list nor its viewport fills its background, so the shade painted by the
    // sidebar's paintEvent() shows through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setAccessibleName(tr("Pages"));
    // A click chooses a page and leaves the focus in the editor; Tab still reaches the list.
    m_list->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_list, 1);

    m_addButton = new QPushButton(tr("Add Page"), this);
    m_addButton->setFlat(true);
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setFont(Style::font(12, QFont::Medium));
    m_addButton->setIconSize(QSize(12, 12));
    m_addButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // It only adds a page: a click leaves the focus where the user types.
    m_addButton->setFocusPolicy(Qt::TabFocus);
    m_addButton->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 6px 14px; border: "
                       "2px solid transparent; border-radius: 6px; }"
                       "QPushButton:focus { border-color: palette(highlight); outline: none; }"));
    QPalette buttonPalette = m_addButton->palette();
    buttonPalette.setColor(QPalette::ButtonText, Style::secondary(palette()));
    m_addButton->setPalette(buttonPalette);
    m_addButton->setIcon(
        QIcon(SymbolIcon::pixmap(QStringLiteral("plus"), 12, Style::secondary(palette()), 2.0)));
    layout->addWidget(m_addButton);

    connect(m_addButton, &QPushButton::clicked, this, &PageSidebar::addPageRequested);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PageSidebar::handleSelectionChanged);
    // A reset drops the list's selection, and starts stored by row position no longer fit the new
    // rows, so the motion is settled and the current row selected again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_motion->settle();
        selectRow(m_currentRow);
    });
    connect(m_motion, &PageRowMotion::changed, m_list->viewport(), qOverload<>(&QWidget::update));
    // Rows go by their position: an added page is a new last row, and after a deletion the
    // pages that follow move up a row while the last row goes.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &PageSidebar::animateChange);
    // The motion ignores an added row unless an animation is running, which is why animateChange()
    // is tied to the signal before the insertion.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first) { m_motion->rowAppended(first); });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&) {
        // Once the rows are gone their titles and the last row's read state can't be asked for, so
        // both are kept for the rowsRemoved handler.
        m_titlesBeforeRemoval = titles();
        const int last = m_model->rowCount() - 1;
        m_lastRowReadBeforeRemoval = m_model->index(last).data(PageListModel::IsReadRole).toBool();
        animateChange();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first) {
        m_motion->rowRemoved(first, m_titlesBeforeRemoval, titles(), m_lastRowReadBeforeRemoval);
    });
    // The selection that moves with inserted and removed rows is no choice of the user's.
    const auto holdSelection = [this] { m_syncing = true; };
    const auto releaseSelection = [this] { m_syncing = false; };
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, holdSelection);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, holdSelection);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, releaseSelection);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, releaseSelection);
    connect(m_list, &QWidget::customContextMenuRequested, this, &PageSidebar::showContextMenu);
}

void PageSidebar::setScript(const ScriptModel& script)
{
    // The former script must no longer move the selection. The pointer is null if that script was
    // destroyed, and setting the same script again does not double the connections.
    if (m_script)
        disconnect(m_script, nullptr, this, nullptr);
    m_script = &script;
    // If the model resets in here, the former script's row is selected until followCurrentPage()
    // corrects it; none of this may be reported as a choice.
    m_syncing = true;
    m_model->setScript(&script);
    m_syncing = false;
    connect(&script, &ScriptModel::currentPageIndexChanged, this, &PageSidebar::followCurrentPage);
    // A row inserted or removed before the selection moves it; the current page decides.
    connect(&script, &ScriptModel::pagesChanged, this, &PageSidebar::followCurrentPage);
    followCurrentPage();
}

void PageSidebar::followCurrentPage()
{
    if (!m_script)
        return;
    m_syncing = true;
    m_currentRow = m_script->currentPageIndex();
    selectRow(m_currentRow);
    m_syncing = false;
    // The motion keeps its own selected row. animateChange() comes first so that the old highlight
    // is captured as the start; when an insertion or removal has already begun this change, its
    // animation runs on and only the target row moves.
    if (m_motion->selectedRow() != m_currentRow) {
        animateChange();
        m_motion->setSelectedRow(int(m_currentRow));
    }
}

void PageSidebar::animateChange()
{
    if (const auto animation = AnimatedChange::current())
        m_motion->begin(*animation);
    else
        m_motion->settle();
}

QStringList PageSidebar::titles() const
{
    QStringList titles;
    for (int row = 0; row < m_model->rowCount(); ++row)
        titles.append(m_model->index(row).data(PageListModel::TitleRole).toString());
    return titles;
}

void PageSidebar::selectRow(qint64 row)
{
    // followCurrentPage() calls this with the flag already set, so the former value is put back
    // instead of false.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    // A row outside the model, such as -1 or one past the end, leaves nothing selected.
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex index = m_model->index(int(row));
        // The selected and the current row can differ, so both have to match before the selection
        // is left alone.
        if (!m_list->selectionModel()->isSelected(index) || m_list->currentIndex() != index)
            m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        m_list->selectionModel()->clearSelection();
    }
    m_syncing = wasSyncing;
}

void PageSidebar::handleSelectionChanged()
{
    if (m_syncing)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        // Some row is always selected.
        selectRow(m_currentRow);
        return;
    }
    const qint64 row = selected.first().row();
    // m_currentRow stays as it is here; it changes when the script's current page does and
    // followCurrentPage() runs.
    if (row != m_currentRow)
        emit pageChosen(row);
}

QList<QAction*> PageSidebar::contextActions(int row)
{
    QList<QAction*> actions;
    const int pageCount = m_model->rowCount();
    if (pageCount < 2 || row < 0 || row >= pageCount)
        return actions;
    // The sidebar owns the action until showContextMenu() hands it to a menu.
    auto* remove =
        new QAction(QIcon(SymbolIcon::pixmap(QStringLiteral("trash"), 16, Style::systemRed(), 2.0)),
                    tr("Delete Page"), this);
    // The row is captured by value, so the signal carries the position the action was made for.
    connect(remove, &QAction::triggered, this, [this, row] { emit deletePageRequested(row); });
    actions.append(remove);
    return actions;
}

void PageSidebar::showContextMenu(const QPoint& position)
{
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        return;
    const QList<QAction*> actions = contextActions(index.row());
    if (actions.isEmpty())
        return;
    // popup() returns at once, so the menu can't be a local variable; it deletes itself on
    // closing, along with the actions it is made the parent of.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : actions) {
        action->setParent(menu);
        menu->addAction(action);
    }
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

void PageSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The sidebar sits a shade apart from the editor, as desktop sidebars do.
    painter.fillRect(rect(), Style::primaryAt(palette(), 0.035));
}
