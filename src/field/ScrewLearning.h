#pragma once

#include "field/FieldMap.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace field
{

// What one turn of a screw does to the sensor's map: the change of its backfocus and its tilt
// (c, tx, ty of FieldMap), with their covariance.
struct ScrewEffect
{
    std::array<double, 3> perTurn{};
    std::array<double, 9> covariance{};
};

struct LearntTurn
{
    int screw = 0;
    double turns = 0.0; // in the sense the screw was turned while it was learnt
    double sigmaTurns = 0.0;
};

struct SquaringAdvice
{
    std::vector<LearntTurn> turns; // empty, with the message, when they cannot be told
    std::string message;
    bool centreKept = false; // three screws or more: the centre's focus stays as it is
};

// The screws' effects learnt from the sensor's maps rather than from the plate's geometry:
// turn one screw a known amount, take a frame, and the change of the map is that screw's
// effect. Neither the screws' places, their pitch, the image's flips nor which side of focus
// the sensor is need be known: the turns to square the sensor come out in the same terms the
// effects were learnt in.
class ScrewLearning
{
  public:
    explicit ScrewLearning(int screws);

    int screws() const { return int(effects_.size()); }
    // The map the next turn is measured from; empty when it is taken, else why not.
    std::string setReference(const FieldMap &map);
    bool hasReference() const { return reference_.has_value(); }
    // `screw` was turned by `turns` since the reference, and `after` is the map now; it becomes
    // the reference. Empty when learnt, else why not (nothing is changed then).
    std::string learn(int screw, double turns, const FieldMap &after);
    const std::optional<ScrewEffect> &effect(int screw) const { return effects_[screw]; }
    // The turns that take the tilt of `now` out: with three screws or more learnt, the centre's
    // focus held as well; with two, the tilt alone. Sigmas from every map's covariance.
    SquaringAdvice turnsToSquare(const FieldMap &now) const;

  private:
    struct Terms
    {
        std::array<double, 3> value{};
        std::array<double, 9> covariance{};
    };
    static std::optional<Terms> TermsOf(const FieldMap &map, std::string &why);

    std::optional<Terms> reference_;
    std::vector<std::optional<ScrewEffect>> effects_;
};

} // namespace field
