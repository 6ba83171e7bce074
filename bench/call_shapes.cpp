// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/call_shapes.h"

namespace bench {

std::unique_ptr<shaped_conversion> shaped_conversion::open(const converter& c, policy p,
                                                           call_shape shape, std::string* error) {
    if (!supports(c.how, p, shape)) {
        *error = "not called this way";
        return nullptr;
    }
    auto run = std::unique_ptr<shaped_conversion>(new shaped_conversion);
    run->shape_ = shape;
    run->endpoint_ = make_endpoint(c, p, error);
    if (run->endpoint_ == nullptr) return nullptr;
    switch (shape) {
        case call_shape::whole:
        case call_shape::stream64:
        case call_shape::threads:
        case call_shape::one_shot_held:  // held open, and not used: the module stays mapped
            run->kept_ = run->endpoint_->open(error);
            if (run->kept_ == nullptr) return nullptr;
            break;
        case call_shape::one_shot:
        case call_shape::fresh:
            break;
    }
    return run;
}

bool shaped_conversion::convert(const std::string& in, char* out, std::size_t room,
                                std::size_t* written, std::string* collected, std::string* error) {
    switch (shape_) {
        case call_shape::whole:
        case call_shape::threads:
            return convert_whole(*kept_, in.data(), in.size(), out, room, written, error);
        case call_shape::stream64: {
            const std::size_t before = collected != nullptr ? collected->size() : 0;
            if (!kept_->stream(in.data(), in.size(), chunk_, sizeof chunk_, collected, error)) {
                return false;
            }
            *written = collected != nullptr ? collected->size() - before : 0;
            return true;
        }
        case call_shape::one_shot:
        case call_shape::one_shot_held:
            return endpoint_->convert_once(in.data(), in.size(), out, room, written, error);
        case call_shape::fresh:
            return endpoint_->convert_fresh(in.data(), in.size(), out, room, written, error);
    }
    return false;
}

}  // namespace bench
