// ILocalResource: the interface that every form view of the module implements
// besides its view base class. Its two hooks carry no meaning in this module:
// the common form view implements both as doing nothing, and they stay
// harmless whenever they are called.
#pragma once

namespace qnu {

class ILocalResource {
public:
    virtual ~ILocalResource() = default;
    virtual void LoadLocalResource() = 0;
    virtual void FreeLocalResource() = 0;
};

}  // namespace qnu
