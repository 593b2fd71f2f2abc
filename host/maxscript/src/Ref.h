// Ref: the counted reference through which the interpreter holds MAXScript values.
#pragma once

#include <utility>

#include "maxscript.h"

namespace maxscript {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    Ref(const Ref& o) : p_(o.p_) {
        if (p_) p_->retain();
    }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    Ref(const Ref<U>& o) : p_(o.get()) {
        if (p_) p_->retain();
    }
    ~Ref() {
        if (p_) p_->release();
    }
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives up the reference without releasing it: the caller now holds that count.
    T* steal() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    // Hands the value on as a body's result: the count drops, the value stays alive for its
    // next owner (the interpreter adopts results).
    T* detach() {
        T* p = p_;
        p_ = nullptr;
        if (p) p->disown();
        return p;
    }

private:
    T* p_ = nullptr;
};

using ValueRef = Ref<Value>;

}  // namespace maxscript
