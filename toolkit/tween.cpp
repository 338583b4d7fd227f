#include "toolkit/tween.h"

#include <algorithm>

namespace toolkit {

TweenSequence::TweenSequence(std::vector<Item> items) : _items(std::move(items)) {
    for (const Item& item : _items) _totalWeight += item.weight;
}

double TweenSequence::transform(double t) const {
    if (_items.empty() || _totalWeight <= 0.0) return 0.0;
    t = std::clamp(t, 0.0, 1.0);
    // The end belongs to the last item, so that t = 1 gives its end value.
    if (t >= 1.0) return _items.back().tween->transform(1.0);
    double start = 0.0;
    for (const Item& item : _items) {
        const double end = start + item.weight / _totalWeight;
        if (t < end && item.weight > 0.0) return item.tween->transform((t - start) / (end - start));
        start = end;
    }
    return _items.back().tween->transform(1.0);
}

}  // namespace toolkit
