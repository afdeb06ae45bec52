#pragma once
// One data packet on its way to a data port: a handler writes up to
// AAX_MAX_DATA_PORT_SIZE bytes and sets the size it used.
#include "Platform/AAX/AAX_Types.h"

#include <cstring>

class AAX_CPacket {
public:
    explicit AAX_CPacket(AAX_FieldIndex field) : field_(field) {}

    // [any]
    AAX_FieldIndex Field() const { return field_; }

    // [any] The packet's storage, aligned for any scalar.
    template <typename T>
    T* Storage() {
        static_assert(sizeof(T) <= AAX_MAX_DATA_PORT_SIZE);
        return reinterpret_cast<T*>(data_);
    }
    const void* Bytes() const { return data_; }

    // [any] Sets the bytes in use; false (and no change) above the capacity.
    bool SetByteSize(std::uint32_t byteSize) {
        if (byteSize > AAX_MAX_DATA_PORT_SIZE)
            return false;
        size_ = byteSize;
        return true;
    }
    std::uint32_t ByteSize() const { return size_; }

private:
    AAX_FieldIndex field_;
    std::uint32_t size_ = 0;
    alignas(std::max_align_t) unsigned char data_[AAX_MAX_DATA_PORT_SIZE] = {};
};
