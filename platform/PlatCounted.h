// Reference counting for the platform's stand-alone objects (device objects,
// sound objects): a creating call hands out one reference and the object
// deletes itself when the last is released. References are taken and
// dropped on one thread.
#pragma once

#include <cstdint>

namespace plat {

template <class Base>
class Counted : public Base {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;  // the one place an object ends its own life
        return left;
    }

private:
    uint32_t refs_ = 1;
};

}  // namespace plat
