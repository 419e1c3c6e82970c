// The busy cursor over long work on the GUI thread, as the VCL program set
// Screen->Cursor to the hourglass around it.
#pragma once

namespace qm {

// Shows the busy cursor from construction to destruction (an exception
// included), and lets the windows repaint once first so that what was asked
// for is shown while the work runs. Nests.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace qm
