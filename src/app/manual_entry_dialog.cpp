// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/manual_entry_dialog.h"

#include "core/rule_era.h"
#include "gui/widget_layout.h"
#include "history/history_merge.h"
#include "history/issue_gaps.h"
#include "history/issue_number.h"
#include "workflow/manual_entry.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <variant>

namespace tarvelio {

namespace {

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

// The three fields are as wide as each other, room for their examples.
constexpr int kFieldChars = 22;

QDate qdate_of(const Date& date) { return QDate(date.year, date.month, date.day); }

// The issue after the newest held one, written as it is, when that draw is of this year: most
// often the draw to be typed in. Empty otherwise.
QString next_issue(const DrawList& held, const Date& today) {
  if (!held || held->empty()) return {};
  const std::string& newest = held->front().issue;
  const std::optional<YearIssue> issue = year_issue(newest);
  if (!issue || issue->year != today.year || issue->number >= 999) return {};
  const int width = newest.size() == 7 ? 7 : 5;
  const long long next =
      static_cast<long long>(width == 7 ? issue->year : issue->year % 100) * 1000 + issue->number +
      1;
  return QStringLiteral("%1").arg(next, width, 10, QLatin1Char('0'));
}

}  // namespace

ManualEntryDialog::ManualEntryDialog(QWidget* parent, DrawList held, ManualEntrySettings settings)
    : QDialog(parent), held_(std::move(held)), settings_(std::move(settings)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("manual_entry_dialog"));
  setWindowTitle(QStringLiteral("手动录入开奖号码"));
  // Nothing else in the application reacts until the dialog is gone.
  setWindowModality(Qt::ApplicationModal);

  issue_entry_ = new QLineEdit(next_issue(held_, settings_.today), this);
  issue_entry_->setObjectName(QStringLiteral("issue_entry"));
  issue_entry_->setPlaceholderText(QStringLiteral("如 26097 或 2026097"));
  set_width_in_chars(issue_entry_, kFieldChars);
  // Text rather than a date box, whose sections would each take a Tab and keep a pasted date out.
  date_entry_ = new QLineEdit(text_of(settings_.today.to_string()), this);
  date_entry_->setObjectName(QStringLiteral("date_entry"));
  date_entry_->setPlaceholderText(QStringLiteral("如 2026-08-23"));
  set_width_in_chars(date_entry_, kFieldChars);
  numbers_entry_ = new QLineEdit(this);
  numbers_entry_->setObjectName(QStringLiteral("numbers_entry"));
  numbers_entry_->setPlaceholderText(QStringLiteral("如 142695+5"));
  set_width_in_chars(numbers_entry_, kFieldChars);
  auto* rules = new QLabel(
      text_of("前区6位数字加后区号码；" + kCurrentRulesStart.to_string() + "之前的开奖后区为0-9"),
      this);
  rules->setObjectName(QStringLiteral("rules"));

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow(QStringLiteral("期号："), issue_entry_);
  form->addRow(QStringLiteral("开奖日期："), date_entry_);
  form->addRow(QStringLiteral("开奖号码："), numbers_entry_);
  form->addRow(QString(), rules);

  QPushButton* enter_btn = named_button(QStringLiteral("录入"), QStringLiteral("enter_btn"), this);
  QPushButton* cancel_btn =
      named_button(QStringLiteral("取消"), QStringLiteral("cancel_btn"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(enter_btn);
  buttons->addWidget(cancel_btn);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addLayout(form);
  layout->addSpacing(5);
  layout->addLayout(buttons);

  connect(enter_btn, &QPushButton::clicked, this, &ManualEntryDialog::_enter);
  // No button is the default one, as in every window; Enter in a text field enters the draw.
  connect(issue_entry_, &QLineEdit::returnPressed, this, &ManualEntryDialog::_enter);
  connect(date_entry_, &QLineEdit::returnPressed, this, &ManualEntryDialog::_enter);
  connect(numbers_entry_, &QLineEdit::returnPressed, this, &ManualEntryDialog::_enter);
  connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
  (issue_entry_->text().isEmpty() ? issue_entry_ : numbers_entry_)->setFocus();
  show();
}

void ManualEntryDialog::_enter() {
  const DrawEntry entry{issue_entry_->text().toStdString(), date_entry_->text().toStdString(),
                        numbers_entry_->text().toStdString()};
  // A draw may be dated a day ahead, as an import allows: a file made in another time zone.
  const QDate tomorrow = qdate_of(settings_.today).addDays(1);
  const auto read = read_draw_entry(entry, Date{tomorrow.year(), tomorrow.month(), tomorrow.day()});
  if (const auto* problem = std::get_if<EntryProblem>(&read)) {
    settings_.dialogs->warning(this, QStringLiteral("警告"), text_of(problem->message));
    QLineEdit* field = problem->field == EntryField::issue  ? issue_entry_
                       : problem->field == EntryField::date ? date_entry_
                                                            : numbers_entry_;
    field->setFocus();
    field->selectAll();
    return;
  }
  const DrawRecord& draw = std::get<DrawRecord>(read);
  if (!confirm_held(draw)) return;
  if (settings_.entered) settings_.entered(draw);
  accept();
}

bool ManualEntryDialog::confirm_held(const DrawRecord& draw) {
  if (!held_) return true;
  const std::string identity = issue_identity(draw.issue);
  for (const DrawRecord& held : *held_) {
    if (issue_identity(held.issue) != identity) continue;
    if (same_draw(held, draw)) {
      settings_.dialogs->warning(
          this, QStringLiteral("警告"),
          text_of("期号：本地历史中已有" + entered_draw_text(held) + "，无需录入"));
      issue_entry_->setFocus();
      issue_entry_->selectAll();
      return false;
    }
    // Typed over a draw that may have come from the source: only when the user says so.
    return settings_.dialogs->question(this, QStringLiteral("确认"),
                                       text_of("本地历史中已有" + entered_draw_text(held) +
                                               "，改为" + entered_draw_text(draw) + "？"));
  }
  return true;
}

}  // namespace tarvelio
