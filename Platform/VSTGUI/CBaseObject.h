#pragma once
// Reference counting of the kit's objects: an object starts with one
// reference; remember adds one, forget drops one and deletes the object with
// the last.
namespace VSTGUI {

class CBaseObject {
public:
    // [main]
    CBaseObject() = default;
    virtual ~CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    // [main]
    virtual void remember() { ++nbReference; }
    // [main] Deletes the object when the last reference goes.
    virtual void forget() {
        if (--nbReference == 0) {
            delete this;
        }
    }
    // [main]
    long getNbReference() const { return nbReference; }
    // [main] A message from another object; answers 0 when not understood.
    virtual long notify(CBaseObject* sender, const char* message) {
        (void)sender;
        (void)message;
        return 0;
    }

private:
    long nbReference = 1;
};

}  // namespace VSTGUI
