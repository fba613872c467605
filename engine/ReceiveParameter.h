#pragma once
// Placeholder until the real-time parameters land.
namespace zelvo {
class AReceiveParameter {
public:
    virtual ~AReceiveParameter() = default;
};
class RemoteReceiverTable {
public:
    void Dispatch(int /*type*/, int /*channel*/, int /*controller*/, int /*value*/) const {}
};
}  // namespace zelvo
