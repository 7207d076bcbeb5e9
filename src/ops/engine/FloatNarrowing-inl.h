// Per-target code (included once for each Highway target, after
// foreach_target.h): doubles narrowed to float as a C++ cast narrows them.
// Some targets' demotion saturates, infinities included, where a cast
// rounds past the largest float to infinity: those lanes are set after.
#if defined(ZVNEIGHBORHOOD_SRC_OPS_ENGINE_FLOATNARROWING_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_FLOATNARROWING_INL_H
#undef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_FLOATNARROWING_INL_H
#else
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_FLOATNARROWING_INL_H
#endif

#include <hwy/highway.h>

#include <limits>

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {

// D: a descriptor of double lanes.
template <class D>
hwy::HWY_NAMESPACE::Vec<hwy::HWY_NAMESPACE::Rebind<float, D>> narrowToFloat(
    D d, hwy::HWY_NAMESPACE::Vec<D> v) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::Rebind<float, D> f;
  // The largest float plus half its last unit: from there on (the tie
  // included, to even) a cast rounds to infinity.
  const auto infinite = hn::Ge(hn::Abs(v), hn::Set(d, 0x1.ffffffp127));
  const auto flags = hn::DemoteTo(f, hn::IfThenElseZero(infinite, hn::Set(d, 1.0)));
  const auto narrowed = hn::DemoteTo(f, v);
  return hn::IfThenElse(hn::Gt(flags, hn::Zero(f)),
                        hn::CopySign(hn::Set(f, std::numeric_limits<float>::infinity()), narrowed),
                        narrowed);
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#endif
