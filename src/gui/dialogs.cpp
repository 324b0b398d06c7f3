// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs.h"

#include "core/atomic_file.h"
#include "core/file_path.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace tarvelio {

namespace {

// Shows the set-up file dialog and returns the file chosen, if any.
std::optional<QString> chosen_file(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  // An empty name counts as a cancelled dialog, so a caller that gets a value always has a
  // non-empty path.
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front();
}

}  // namespace

bool is_writable_directory(const QString& path) {
  // A request with no directory ends up here, and save_start_directory() then moves on to the
  // documents folder.
  if (path.isEmpty()) return false;
  // Qt asks the system (access() on Linux), which knows about read-only mounts and ACLs too.
  const QFileInfo info(path);
  // Creating a file needs search permission on the directory as well as write permission, so a
  // folder with mode 0600 is refused for an ordinary user.
  return info.isDir() && info.isWritable() && info.isExecutable();
}

// The home folder is the last resort and is returned without asking `usable`. With an unwritable
// "/usr/bin" preferred and no documents folder on disk, both checks fail and the dialog opens in
// the home folder.
QString save_start_directory(const QString& preferred,
                             const std::function<bool(const QString&)>& usable) {
  if (usable(preferred)) return preferred;
  // Qt may name a documents folder that does not exist, so this one has to pass the check too.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (usable(documents)) return documents;
  return QDir::homePath();
}

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::information(parent, title, text);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::warning(parent, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::critical(parent, title, text);
}

bool QtDialogs::question(QWidget* parent, const QString& title, const QString& text) {
  // No is the default button, so pressing Enter at once declines; only an explicit Yes gives true.
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::save_file_name(QWidget* parent, const SaveFileRequest& request) {
  QFileDialog dialog(parent);
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A file yet to be created may be named; ExistingFile would turn it down.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDirectory(save_start_directory(request.directory));
  dialog.setNameFilters(request.filters);
  // With "txt", a typed "notes" comes back as "notes.txt", while "notes.md" keeps its own suffix.
  dialog.setDefaultSuffix(request.default_suffix);
  dialog.selectFile(request.file_name);
  return chosen_file(dialog);
}

std::optional<QString> QtDialogs::open_file_name(QWidget* parent, const OpenFileRequest& request) {
  QFileDialog dialog(parent);
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Reading needs no writable folder, so the directory is not put through save_start_directory()
  // here.
  if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);
  dialog.setNameFilters(request.filters);
  return chosen_file(dialog);
}

void save_and_report(Dialogs& dialogs, QWidget* parent, const QString& path,
                     const QByteArray& bytes, const QString& saved_text) {
  // The engine takes paths as UTF-8 (QFile::encodeName would be the ANSI code page on Windows).
  report_save(dialogs, parent, path,
              write_file_atomically(
                  path.toStdString(),
                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
              saved_text);
}

void report_save(Dialogs& dialogs, QWidget* parent, const QString& path, const Result<void>& saved,
                 const QString& saved_text) {
  if (saved) {
    // The path follows `saved_text` directly, so the caller's text must end with its own
    // separator, as the "\n" in save_text_as() does.
    dialogs.information(parent, QStringLiteral("成功"), saved_text + path);
  } else {
    dialogs.error(parent, QStringLiteral("错误"),
                  QStringLiteral("保存失败：") + QString::fromStdString(saved.error()));
  }
}

SaveFileRequest text_file_request(const QString& title, const QString& directory,
                                  const QString& file_name) {
  // Filled by position: the first three members are all QString, so swapping two of them would
  // still compile.
  return SaveFileRequest{title,
                         directory,
                         file_name,
                         QStringLiteral("txt"),
                         {QStringLiteral("文本文件 (*.txt)"), QStringLiteral("所有文件 (*.*)")}};
}

void save_text_as(Dialogs& dialogs, QWidget* parent, const SaveFileRequest& request,
                  const QString& text) {
  const std::optional<QString> path = dialogs.save_file_name(parent, request);
  if (!path) return;
  // Line ends are converted here because save_and_report() writes its bytes unchanged.
  const std::string bytes = with_native_line_ends(text.toStdString());
  save_and_report(dialogs, parent, *path,
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                  QStringLiteral("已保存到:\n"));
}

}  // namespace tarvelio
