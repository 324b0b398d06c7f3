// SPDX-License-Identifier: GPL-3.0-or-later
// A deliberate data race in our own code that ThreadSanitizer must report. CTest expects the
// report (with the project's suppressions in force), so the TSan run fails when a suppression
// hides our own code. Built with TARVELIO_CANARY_QT the threads are started by QThread, which
// puts Qt frames below ours in every stack: only suppressions that look at the top frame alone
// let that report through.
#include <cstdio>
#include <memory>
#include <thread>
#ifdef TARVELIO_CANARY_QT
#include <QThread>
#endif

namespace {
int counter = 0;  // deliberately unguarded

void bump() {
  for (int i = 0; i < 100000; ++i) ++counter;
}
}  // namespace

int main() {
#ifdef TARVELIO_CANARY_QT
  const std::unique_ptr<QThread> a(QThread::create(bump)), b(QThread::create(bump));
  a->start();
  b->start();
  a->wait();
  b->wait();
#else
  std::thread a(bump), b(bump);
  a.join();
  b.join();
#endif
  std::printf("%d\n", counter);
}
