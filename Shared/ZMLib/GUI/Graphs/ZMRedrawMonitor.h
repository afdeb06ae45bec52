#pragma once
// What tells a graph view that its picture must be rendered again: the owner
// derives one (a change counter of its model, a flag the audio side raises)
// and gives it to the view, which owns it from then on.
class ZMRedrawMonitor {
public:
    virtual ~ZMRedrawMonitor() = default;
    // [main] Asked on the view's idle ticks: true when the view must render
    // again.
    virtual bool needsRedraw() = 0;
};
