// Long work that holds the glossary (relate all, a CSV import), run on a
// thread of its own under a modal notice with a progress bar.
#pragma once

#include "model/progress.h"

#include <QString>
#include <functional>

class QWidget;

namespace qm {

// Runs work under the notice, shown at once: it must take the input from the
// start. The progress the work tells fills the notice's bar. What the work
// throws is thrown here.
void RunUnderBusyNotice(QWidget* owner, const QString& text,
                        const std::function<void(const Progress&)>& work);

} // namespace qm
