// The interface every form view of the module implements besides its view
// base: two operations without arguments or result. This module's views keep
// them empty; they exist for the host's view protocol.
#pragma once

namespace qnu::frame {

class ILocalResource {
public:
    virtual ~ILocalResource() = default;
    virtual void ApplyLocalResource() = 0;
    virtual void ReleaseLocalResource() = 0;
};

}  // namespace qnu::frame
