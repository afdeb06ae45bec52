#pragma once
// A view with a value: a tag that names what it edits, a value within a
// range, a default value, and a listener told of every change the user makes.
#include "Platform/VSTGUI/CView.h"

namespace VSTGUI {

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    // [main] The control's value changed by the user.
    virtual void valueChanged(CControl* control) = 0;
    // [main] The user starts and ends a gesture on the control; nothing here.
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

class CControl : public CView {
public:
    // [main] The listener is not owned.
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0);

    // [main] Stores the value as given (no clamping; see bounceValue).
    virtual void setValue(float v) { value = v; }
    virtual float getValue() const { return value; }
    virtual void setMin(float v) { vmin = v; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float v) { vmax = v; }
    virtual float getMax() const { return vmax; }
    virtual void setDefaultValue(float v) { defaultValue = v; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void setOldValue(float v) { oldValue = v; }
    virtual float getOldValue() const { return oldValue; }
    // [main] Brings the value into the range.
    virtual void bounceValue();

    // [main]
    virtual void setTag(long t) { tag = t; }
    virtual long getTag() const { return tag; }
    virtual void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }

    // [main] The user starts and ends a gesture on the control: the listener
    // is told first, then the frame tells its editor with the control's tag.
    virtual void beginEdit();
    virtual void endEdit();

    // [main] Dirty also while the value differs from the one last drawn.
    bool isDirty() const override;
    void setDirty(bool state = true) override;

protected:
    CControlListener* listener;
    long tag;
    float value = 0.f;
    float oldValue = 1.f;
    float defaultValue = 0.5f;
    float vmin = 0.f;
    float vmax = 1.f;
};

}  // namespace VSTGUI
