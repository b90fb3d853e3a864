/*
 * Drives the operator permission dialog: on creation it fills the operator list from the 收费员
 * table, and choosing an operator rebuilds a two-level tree of permission groups and their items
 * from that operator's grant rows. A group that has items starts with a single placeholder child,
 * and its real items replace the placeholder the first time the group is expanded or ticked, so
 * ticks made later survive collapsing. The building_ flag mutes the list and tree change handlers
 * while the window itself adds or re-ticks nodes. Saving collects the tick of every
 * non-placeholder node and passes them to save_operator_grants for the chosen operator.
 */
#include "shell/permissions_window.h"

#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "shell/operation_log.h"
#include "shell/operator_accounts.h"
#include "store/main_database.h"
#include "ui_permissions_window.h"

namespace shell {

// read_group_rows builds its SQL from this value and the save writes for it, so it must be set
// before the tree is loaded.
QString permission_operator;

namespace {

// Node value: the group's 权限项目.ID, or the item's 权限管理.ID.
constexpr int kNodeValueRole = Qt::UserRole;

using platform::inform;

// Visits every descendant, descending into the placeholder but never setting its check state, so
// the placeholder is never given a check box. Callers set building_ first so these changes do not
// re-enter the change handler.
void set_subtree_state(QTreeWidgetItem* node, Qt::CheckState state) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (child->text(0) != kPermissionPlaceholder) child->setCheckState(0, state);
        set_subtree_state(child, state);
    }
}

}  // namespace

PermissionsWindow::PermissionsWindow(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PermissionsWindow>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    platform::show_whole_text(ui->编辑框1);
    // Row -1 arrives when the list is cleared or reset, and building_ keeps the refill in
    // on_permissions_window_created from selecting an operator.
    connect(ui->列表框_收费人员, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !building_) on_permissions_operator_selected();
    });
    connect(ui->树型框_权限, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { on_permissions_tree_expanded(node); });
    // Placeholder nodes and changes made by the window itself are filtered out, so only user ticks
    // reach the handler.
    connect(ui->树型框_权限, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
        if (!building_ && node->text(0) != kPermissionPlaceholder)
            on_permissions_tree_check_changed(node, node->checkState(0));
    });
    connect(ui->按钮1, &QPushButton::clicked, this, [this] { on_permissions_save_click(); });
    connect(ui->按钮2, &QPushButton::clicked, this, [this] { on_permissions_close_click(); });
    on_permissions_window_created();
}

PermissionsWindow::~PermissionsWindow() = default;

QTreeWidget* PermissionsWindow::permission_tree() const { return ui->树型框_权限; }

void PermissionsWindow::on_permissions_window_created() {
    // Two recordsets are needed because 记录集2 runs per-group queries while 记录集1 is still walking
    // the groups.
    platform::recordset_bind_connection(记录集1, store::main_connection());
    platform::recordset_bind_connection(记录集2, store::main_connection());
    building_ = true;
    ui->列表框_收费人员->clear();
    if (platform::recordset_open(
            记录集1, QStringLiteral("select 收费人员 from 收费员 where 收费人员<>'管理员'"))) {
        for (; !platform::recordset_eof(记录集1); platform::recordset_move_next(记录集1))
            ui->列表框_收费人员->addItem(platform::recordset_field_text(记录集1, 0));
    }
    platform::recordset_close(记录集1);
    // With no current row, the tree stays empty until the user picks an operator.
    ui->列表框_收费人员->setCurrentRow(-1);
    ui->树型框_权限->clear();
    building_ = false;
}

void PermissionsWindow::on_permissions_operator_selected() {
    QListWidgetItem* chosen = ui->列表框_收费人员->currentItem();
    if (!chosen) return;
    // Stored before the reload, because read_group_rows reads this global when it builds its
    // query.
    permission_operator = chosen->text();
    reload_permission_tree();
}

void PermissionsWindow::reload_permission_tree() {
    QTreeWidget* tree = ui->树型框_权限;
    building_ = true;
    tree->clear();
    const QIcon group_icon = style()->standardIcon(QStyle::SP_DirIcon);
    // Only rows with 首项<>0 become top-level group nodes, taken in ID order.
    if (platform::recordset_open(
            记录集1,
            QStringLiteral("select ID,项目名称 from 权限项目 where 首项<>0 ORDER  BY ID"))) {
        for (; !platform::recordset_eof(记录集1); platform::recordset_move_next(记录集1)) {
            const QString group = platform::recordset_field_text(记录集1, 1);
            auto* node = new QTreeWidgetItem(tree, QStringList{group});
            node->setIcon(0, group_icon);
            node->setData(0, kNodeValueRole, platform::recordset_field_text(记录集1, 0));
            node->setCheckState(0, Qt::Unchecked);
            // This query only checks whether the group has child rows in 权限项目. If it does, a
            // placeholder child is added so the view offers to expand the group.
            const bool has_items =
                platform::recordset_open(记录集2,
                                         QStringLiteral("select ID from 权限项目 where 父项目=") +
                                             platform::sql_quote(group)) &&
                platform::recordset_record_count(记录集2) > 0;
            platform::recordset_close(记录集2);
            if (has_items) new QTreeWidgetItem(node, QStringList{kPermissionPlaceholder});
            // A closed group tells what its items hold: ticked when all are, partly when some.
            const std::vector<GrantRow> rows = read_group_rows(group);
            const auto held = std::count_if(rows.begin(), rows.end(),
                                            [](const GrantRow& row) { return row.held; });
            show_group_state(node, int(held), int(rows.size()));
        }
    }
    platform::recordset_close(记录集1);
    building_ = false;
    // The first group is opened after building_ is cleared, so its items are read straight away.
    if (tree->topLevelItemCount() > 0) expand_group(tree->topLevelItem(0));
}

QTreeWidgetItem* PermissionsWindow::group_node(const QString& group) const {
    QTreeWidget* tree = ui->树型框_权限;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == group) return tree->topLevelItem(i);
    return nullptr;
}

void PermissionsWindow::expand_group(QTreeWidgetItem* node) {
    if (!node) return;
    // Collapsing first makes setExpanded(true) a real change, so the view emits itemExpanded
    // again.
    if (node->isExpanded()) node->setExpanded(false);
    // Expanding emits itemExpanded, whose handler reads the items; should the view not emit it,
    // the items are read here.
    const int loads = group_loads_;
    node->setExpanded(true);
    // An unchanged group_loads_ means no load took place. on_permissions_tree_expanded skips
    // groups whose items are already read, so a second call never reloads them.
    if (group_loads_ == loads) on_permissions_tree_expanded(node);
}

bool PermissionsWindow::group_items_read(const QTreeWidgetItem* group) const {
    // A group with no children at all counts as read; only a lone placeholder child means its
    // items are still unread.
    return !(group->childCount() == 1 && group->child(0)->text(0) == kPermissionPlaceholder);
}

void PermissionsWindow::on_permissions_tree_expanded(QTreeWidgetItem* node) {
    // Item nodes have a parent and are ignored, so only top-level group nodes load.
    if (!node || node->parent()) return;
    // Read once: closing and opening a group again keeps the ticks made in it (a group ticked
    // while closed would otherwise lose them the moment it is opened to check them).
    if (!group_items_read(node)) load_group_items(node);
}

// Joins each item of the group to this operator's 权限管理 row through the item name. An item that has
// no row for the operator is left out, so a group can show fewer items than it has 权限项目 children.
std::vector<PermissionsWindow::GrantRow> PermissionsWindow::read_group_rows(const QString& group) {
    std::vector<GrantRow> rows;
    const QString sql =
        QStringLiteral(
            "select 权限管理.ID,权限项目.项目名称,权限管理.权限标识 from 权限项目,权限管理 "
            "where 权限项目.项目名称=权限管理.当前项目 and 权限项目.父项目=") +
        platform::sql_quote(group) + QStringLiteral(" and 权限管理.人员姓名=") +
        platform::sql_quote(permission_operator) + QStringLiteral("  ORDER  BY 权限项目.ID");
    // Uses 记录集2, so it must not run while 记录集2 is being walked. reload_permission_tree closes 记录集2
    // before calling it.
    if (platform::recordset_open(记录集2, sql)) {
        for (; !platform::recordset_eof(记录集2); platform::recordset_move_next(记录集2))
            rows.push_back({platform::recordset_field_text(记录集2, 0),
                            platform::recordset_field_text(记录集2, 1),
                            platform::recordset_field_bool(记录集2, 2)});
    }
    platform::recordset_close(记录集2);
    return rows;
}

void PermissionsWindow::load_group_items(QTreeWidgetItem* node) {
    building_ = true;
    // The placeholder, or any earlier items, is deleted before the rows are added. building_ is
    // set so that ticking the new items does not reach the change handler.
    qDeleteAll(node->takeChildren());
    for (const GrantRow& row : read_group_rows(node->text(0))) {
        auto* item = new QTreeWidgetItem(node, QStringList{row.item});
        item->setData(0, kNodeValueRole, row.id);
        item->setCheckState(0, row.held ? Qt::Checked : Qt::Unchecked);
    }
    // Counted so that expand_group can tell whether the expansion signal already did the load.
    ++group_loads_;
    building_ = false;
}

void PermissionsWindow::show_group_state(QTreeWidgetItem* group, int held, int items) {
    // For example, 1 held of 3 gives PartiallyChecked and 3 of 3 gives Checked. Zero items gives
    // Unchecked, because held is then zero too.
    const Qt::CheckState state = held == 0         ? Qt::Unchecked
                                 : held == items ? Qt::Checked
                                                 : Qt::PartiallyChecked;
    // The earlier flag value is restored rather than cleared, because reload_permission_tree calls
    // this while it is still building.
    const bool was_building = building_;
    building_ = true;
    if (group->checkState(0) != state) group->setCheckState(0, state);
    building_ = was_building;
}

// Counts from the ticks currently shown on the loaded items, not from the database. Placeholders
// are not counted.
void PermissionsWindow::show_group_state_of_items(QTreeWidgetItem* group) {
    int held = 0;
    int items = 0;
    for (int i = 0; i < group->childCount(); ++i) {
        const QTreeWidgetItem* child = group->child(i);
        if (child->text(0) == kPermissionPlaceholder) continue;
        ++items;
        if (child->checkState(0) == Qt::Checked) ++held;
    }
    show_group_state(group, held, items);
}

void PermissionsWindow::on_permissions_tree_check_changed(QTreeWidgetItem* node,
                                                          Qt::CheckState state) {
    if (!node) return;
    // An item tick only refreshes its group's state and never changes its sibling items.
    if (QTreeWidgetItem* group = node->parent()) {
        show_group_state_of_items(group);
        return;
    }
    // A partly ticked group is only ever shown, never a choice to pass on to its items.
    if (state == Qt::PartiallyChecked) return;
    // A group still closed has only its placeholder: its items are read first, so that ticking
    // the group ticks them whether it was ever opened or not.
    if (!group_items_read(node)) load_group_items(node);
    building_ = true;
    // Sets the requested state on the group itself, then pushes it down to every item. Both steps
    // run under building_, so they do not call back into this handler.
    if (node->checkState(0) != state) node->setCheckState(0, state);
    set_subtree_state(node, state);
    building_ = false;
    // Recounting afterwards turns a tick on a group with no items back to Unchecked, since zero
    // items count as none held.
    show_group_state_of_items(node);
}

void PermissionsWindow::on_permissions_save_click() {
    // A group's placeholder stands for items never read: they are not touched.
    std::vector<std::pair<QString, bool>> grants;
    // Walks every node, groups included. Each node sends its text and whether it is fully ticked,
    // so a partly ticked group is sent as false, and a group never opened sends only its own name.
    for (QTreeWidgetItemIterator it(ui->树型框_权限); *it; ++it)
        if ((*it)->text(0) != kPermissionPlaceholder)
            grants.emplace_back((*it)->text(0), (*it)->checkState(0) == Qt::Checked);
    platform::show_messages(
        save_operator_grants(store::main_connection(), permission_operator, grants).messages);
}

void PermissionsWindow::on_permissions_close_click() { close(); }

}  // namespace shell
