// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/draw_history_window.h"

#include "analysis/draw_listing.h"
#include "gui/widget_layout.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tarvelio {

namespace {

// Lists the loaded draws in a table that narrows as the filter fields change, and copies or
// exports rows from it. The model holds the state in three vectors: the draws newest first, one
// row per draw at the same index, and the indices of the draws now shown. A table row leads to its
// draw only through that third vector, in painting, copying and exporting alike. reload() replaces
// the first two and empties the third, so a run of apply_filter() has to follow before anything is
// listed again.
QString text_of(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// data() turns a column's position into one of these, while the headings come from
// kDrawListingColumns and the widths from kWidestCells by the same position. A new or moved column
// has to be changed in all three.
enum Column { issue_column, date_column, numbers_column, sequence_column, group_column };

// What each column must have room for besides its heading.
const QStringList kWidestCells = {QStringLiteral("2021001"), QStringLiteral("2021-01-05"),
                                  QStringLiteral("762913+14"), QStringLiteral("15,000,000"),
                                  QStringLiteral("第1500组")};

// A table that copies its selected rows, not only the current cell, on the copy keys.
class HistoryTable : public QTableView {
 public:
  HistoryTable(QWidget* parent, std::function<void()> copy)
      : QTableView(parent), copy_(std::move(copy)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      copy_();
      event->accept();
      // The base class handles the copy keys too, and going on to it would replace the copied rows
      // with the current cell's text.
      return;
    }
    QTableView::keyPressEvent(event);
  }

 private:
  std::function<void()> copy_;
};

// No validator or input mask is set, so the user can type anything; whether the text reads is
// decided by DrawFilter::read() in apply_filter().
QLineEdit* filter_field(const char* name, int chars, const QString& placeholder, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromUtf8(name));
  field->setPlaceholderText(placeholder);
  field->setClearButtonEnabled(true);
  set_width_in_chars(field, chars);
  return field;
}

}  // namespace

// The rows of every draw, of which the model shows those the filter let through. One row object
// per draw and texts made only for the cells on screen, so that 100,000 draws stay quick.
class DrawHistoryModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // The rows are made from the sorted copy, not from `draws`, so that one index means the same
  // draw in both vectors. The shown indices belong to the old draws and could lie past the end of
  // a shorter list, so they are dropped. A null list counts as no draws.
  void set_draws(const DrawList& draws) {
    beginResetModel();
    draws_ = draws ? newest_first_copy(*draws) : std::vector<DrawRecord>();
    rows_ = draw_rows(draws_);
    shown_.clear();
    endResetModel();
  }

  // Each entry must be an index into the draws set last: data() looks it up in rows_ without a
  // range check.
  void set_shown(std::vector<std::size_t> shown) {
    beginResetModel();
    shown_ = std::move(shown);
    endResetModel();
  }

  const std::vector<DrawRecord>& draws() const { return draws_; }
  const std::vector<DrawRow>& rows() const { return rows_; }
  const std::vector<std::size_t>& shown() const { return shown_; }

  // A table's cells have no children, hence 0 under a valid parent. The count is that of the
  // filtered list, not of all draws.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(kDrawListingColumns.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Two steps lead from table row to draw: when shown_ is {4, 7, 9}, table row 1 shows rows_[7].
    const DrawRow& row = rows_[shown_[static_cast<std::size_t>(index.row())]];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    switch (static_cast<Column>(index.column())) {
      case issue_column:
        return text_of(row.issue);
      case date_column:
        return text_of(row.date);
      case numbers_column:
        return text_of(row.numbers);
      case sequence_column:
        return text_of(sequence_text(row));
      case group_column:
        return text_of(group_text(row));
    }
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // The base class answers for other roles, the vertical header and sections out of range, which
    // also keeps the lookup below within the column list.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
      return QAbstractTableModel::headerData(section, orientation, role);
    }
    return text_of(kDrawListingColumns[static_cast<std::size_t>(section)]);
  }

 private:
  std::vector<DrawRecord> draws_;  // newest first
  std::vector<DrawRow> rows_;      // one per draw
  std::vector<std::size_t> shown_;
};

DrawHistoryWindow::DrawHistoryWindow(QWidget* parent, std::function<DrawList()> read_draws,
                                     DrawHistorySettings settings)
    : QWidget(parent, Qt::Window),
      read_draws_(std::move(read_draws)),
      dialogs_(settings.dialogs ? std::move(settings.dialogs) : std::make_shared<QtDialogs>()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("draw_history_window"));
  setWindowTitle(QStringLiteral("开奖历史"));
  const ScreenArea screen = screen_area(std::nullopt, kDrawHistoryWindowSize);
  place_window(this, screen.size, screen.available, kDrawHistoryWindowSize);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);

  issue_from_ = filter_field("issue_from", 8, QStringLiteral("如 21001"), this);
  issue_to_ = filter_field("issue_to", 8, QString(), this);
  date_from_ = filter_field("date_from", 13, QStringLiteral("如 2021-01-05"), this);
  date_to_ = filter_field("date_to", 13, QString(), this);
  pattern_ = filter_field("pattern", 12, QStringLiteral("如 1?3???+12"), this);
  pattern_->setToolTip(text_of(kNumberPatternHelp));
  QPushButton* clear_btn =
      named_button(QStringLiteral("清空筛选"), QStringLiteral("clear_btn"), this);
  auto* filters = new QHBoxLayout;
  const auto caption = [this](const char* text) {
    return new QLabel(QString::fromUtf8(text), this);
  };
  for (QWidget* widget : std::initializer_list<QWidget*>{
           caption("期号"), issue_from_, caption("至"), issue_to_, caption("  日期"), date_from_,
           caption("至"), date_to_, caption("  号码"), pattern_}) {
    filters->addWidget(widget);
  }
  filters->addStretch(1);
  filters->addWidget(clear_btn);
  layout->addLayout(filters);

  auto* help = new QLabel(text_of(kNumberPatternHelp), this);
  help->setObjectName(QStringLiteral("pattern_help"));
  help->setWordWrap(true);
  layout->addWidget(help);

  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("count_lbl"));
  count_->setWordWrap(true);
  count_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(count_);

  model_ = new DrawHistoryModel(this);
  // The copy keys and the copy button end in the same function, so both put the same text on the
  // clipboard.
  auto* table = new HistoryTable(this, [this] { copy_selected_rows(); });
  table_ = table;
  table_->setObjectName(QStringLiteral("history_table"));
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setAlternatingRowColors(true);
  table_->setWordWrap(false);
  // Fixed heights and widths: the view never measures 100,000 rows.
  QHeaderView* rows = table_->verticalHeader();
  rows->setVisible(false);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(table_->fontMetrics().height() + 8);
  // Columns share the width, each at least as wide as its widest cell, as results sites lay
  // their tables out.
  QHeaderView* columns = table_->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Stretch);
  const QFontMetrics metrics = table_->fontMetrics();
  // The header has one minimum for all its sections, so the widest of all sample cells and
  // headings is sought, not one width per column. The headings are asked of the model, which must
  // exist by now.
  int least = 0;
  for (int c = 0; c < kWidestCells.size(); ++c) {
    least = std::max({least, metrics.horizontalAdvance(kWidestCells[c]),
                      metrics.horizontalAdvance(
                          model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())});
  }
  // Four average characters are left as margin: a widest text of 80 pixels and an average
  // character of 7 give a minimum of 108.
  columns->setMinimumSectionSize(least + 4 * metrics.averageCharWidth());
  layout->addWidget(table_, 1);

  copy_btn_ = named_button(QStringLiteral("📋 复制选中行"), QStringLiteral("copy_btn"), this);
  copy_btn_->setEnabled(false);
  export_btn_ = named_button(QStringLiteral("💾 导出CSV"), QStringLiteral("export_btn"), this);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  actions->addWidget(copy_btn_);
  actions->addWidget(export_btn_);
  layout->addLayout(actions);

  // textChanged is sent for changes made by code as well as by typing, which is why the clear
  // button below has to silence the fields.
  for (QLineEdit* field : {issue_from_, issue_to_, date_from_, date_to_, pattern_}) {
    connect(field, &QLineEdit::textChanged, this, &DrawHistoryWindow::apply_filter);
  }
  connect(clear_btn, &QPushButton::clicked, this, [this] {
    for (QLineEdit* field : {issue_from_, issue_to_, date_from_, date_to_, pattern_}) {
      const QSignalBlocker quiet(field);  // one filtering for all, not one per field
      field->clear();
    }
    // The silenced fields have not started any filtering, so without this call the old list would
    // stay beside empty fields.
    apply_filter();
  });
  // setModel() gives the view a new selection model, so this connection has to come after it and
  // would have to be made again if the table were given another model.
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { copy_btn_->setEnabled(table_->selectionModel()->hasSelection()); });
  connect(copy_btn_, &QPushButton::clicked, this, &DrawHistoryWindow::copy_selected_rows);
  connect(export_btn_, &QPushButton::clicked, this, &DrawHistoryWindow::export_csv);
  // Closing also deletes the window, because of WA_DeleteOnClose above.
  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

  show();
  // Reading comes last because reload() goes through the model, all five filter fields, the count
  // line and the copy button, which must all exist.
  reload();
}

// The model, the table and the fields were made with the window as parent, so Qt deletes them with
// it.
DrawHistoryWindow::~DrawHistoryWindow() = default;

DrawHistoryWindow* DrawHistoryWindow::show_for(QWidget* parent,
                                               std::function<DrawList()> read_draws,
                                               DrawHistorySettings settings) {
  // Though a window of its own on screen, it is still a direct child of `parent`, so Qt's object
  // tree tells whether one is open and no separate pointer has to be kept and cleared. `parent`
  // must not be null here.
  for (DrawHistoryWindow* open :
       parent->findChildren<DrawHistoryWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!open->isVisible()) continue;  // closed, and about to be deleted
    // The open window keeps the reader and the dialogs it was built with; those passed to this
    // call are dropped.
    open->reload();
    open->raise();
    open->activateWindow();
    return open;
  }
  return new DrawHistoryWindow(parent, std::move(read_draws), std::move(settings));
}

void DrawHistoryWindow::reload() {
  // The draws are replaced first, since apply_filter() matches against the model's draws and
  // set_draws() leaves nothing shown.
  model_->set_draws(read_draws_());
  apply_filter();
}

void DrawHistoryWindow::apply_filter() {
  // The five fields are read as one filter, so a single field that does not read holds back the
  // other four as well. The result is either the filter or an error with its text.
  const auto filter = DrawFilter::read(
      DrawFilterFields{issue_from_->text().toStdString(), issue_to_->text().toStdString(),
                       date_from_->text().toStdString(), date_to_->text().toStdString(),
                       pattern_->text().toStdString()});
  const std::size_t draws = model_->draws().size();
  // Checked before the filter's error, so that without any draws the user is asked to update the
  // data, not to correct a field.
  if (draws == 0) {
    count_->setText(QStringLiteral("请先更新数据"));
    return;
  }
  if (!filter) {
    // The count is that of the list still on screen: with 40 of 3,000 draws shown, a field that
    // does not read leaves the 40 and adds the reason after it.
    count_->setText(text_of(listing_count_line(draws, model_->shown().size())) +
                    QStringLiteral("；") + text_of(filter.error()));
    return;
  }
  model_->set_shown(matching_draws(model_->draws(), *filter));
  // Resetting the model clears the selection without sending selectionChanged, so the connection
  // made in the constructor does not switch the button off.
  copy_btn_->setEnabled(false);  // a new list has nothing selected
  count_->setText(text_of(listing_count_line(draws, model_->shown().size())));
}

void DrawHistoryWindow::copy_selected_rows() {
  std::vector<std::size_t> picked;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    picked.push_back(static_cast<std::size_t>(index.row()));
  }
  // The copy keys work even while the button is disabled; with nothing selected the clipboard
  // keeps what it had.
  if (picked.empty()) return;
  std::sort(picked.begin(), picked.end());  // in the list's order, not the order of clicking
  // Table rows become indices into the model's full rows, which is what tab_separated_rows() is
  // given: picks at rows 5 and 2 are sorted to 2 and 5, then replaced by shown()[2] and
  // shown()[5].
  for (std::size_t& place : picked) place = model_->shown()[place];
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text_of(tab_separated_rows(model_->rows(), picked)));
}

// Exports the whole filtered list whatever is selected, in the order shown.
void DrawHistoryWindow::export_csv() {
  SaveFileRequest request;
  request.title = QStringLiteral("导出CSV");
  request.directory = QCoreApplication::applicationDirPath();
  request.file_name = QStringLiteral("七星彩开奖历史.csv");
  request.default_suffix = QStringLiteral("csv");
  request.filters = {QStringLiteral("CSV 文件 (*.csv)"), QStringLiteral("所有文件 (*.*)")};
  const std::optional<QString> path = dialogs_->save_file_name(this, request);
  // No path means that no file was chosen; nothing is built or written then.
  if (!path) return;
  const std::string csv = draw_listing_csv(model_->rows(), model_->shown());
  // The length is passed along, so the text is taken byte for byte without a search for a closing
  // zero.
  save_and_report(*dialogs_, this, *path,
                  QByteArray(csv.data(), static_cast<qsizetype>(csv.size())),
                  QStringLiteral("开奖历史已导出到:\n"));
}

}  // namespace tarvelio
