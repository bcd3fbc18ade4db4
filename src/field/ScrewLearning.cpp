#include "field/ScrewLearning.h"

#include "field/SmallSolve.h"

#include <algorithm>
#include <cmath>

namespace field
{

namespace
{

// Turns below this are too small to learn from: the change would be the maps' noise.
constexpr double kSmallestTurn = 1e-3;

// u = G^T (G G^T)^-1 w: the smallest turns that take the tilt out (w = -t) and, when the
// centre is among the rows, keep it (w = 0). G is rows x m, its
// columns the learnt screws' effects on (c, tx, ty) restricted to `rows`.
bool SolveTurns(const std::vector<std::array<double, 3>> &effects, const std::vector<int> &rows,
                const std::array<double, 3> &now, std::vector<double> &turns)
{
    const std::size_t r = rows.size(), m = effects.size();
    std::vector<double> ggt(r * r, 0.0), rhs(r);
    for (std::size_t i = 0; i < r; ++i)
    {
        rhs[i] = rows[i] == 0 ? 0.0 : -now[rows[i]]; // the centre stays; the tilt goes
        for (std::size_t j = 0; j < r; ++j)
            for (std::size_t k = 0; k < m; ++k)
                ggt[i * r + j] += effects[k][rows[i]] * effects[k][rows[j]];
    }
    if (!SolveSmall(ggt, rhs))
        return false;
    turns.assign(m, 0.0);
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t i = 0; i < r; ++i)
            turns[k] += effects[k][rows[i]] * rhs[i];
    return true;
}

} // namespace

ScrewLearning::ScrewLearning(int screws) : effects_(std::max(0, screws)) {}

std::optional<ScrewLearning::Terms> ScrewLearning::TermsOf(const FieldMap &map, std::string &why)
{
    if (!map.fitted)
    {
        why = "no map: " + map.message;
        return std::nullopt;
    }
    Terms t;
    const std::size_t n = map.coefficients.size();
    for (std::size_t i = 0; i < 3; ++i)
    {
        t.value[i] = map.coefficients[i];
        for (std::size_t j = 0; j < 3; ++j)
            t.covariance[i * 3 + j] = map.covariance[i * n + j];
    }
    return t;
}

std::string ScrewLearning::setReference(const FieldMap &map)
{
    std::string why;
    if (std::optional<Terms> t = TermsOf(map, why))
    {
        reference_ = *t;
        return {};
    }
    return why;
}

std::string ScrewLearning::learn(int screw, double turns, const FieldMap &after)
{
    if (screw < 0 || screw >= screws())
        return "no such screw";
    if (!reference_)
        return "take a frame before turning the screw";
    if (!std::isfinite(turns) || std::abs(turns) < kSmallestTurn)
        return "turn the screw by a known amount first";
    std::string why;
    const std::optional<Terms> now = TermsOf(after, why);
    if (!now)
        return why;
    ScrewEffect e;
    for (std::size_t i = 0; i < 3; ++i)
        e.perTurn[i] = (now->value[i] - reference_->value[i]) / turns;
    for (std::size_t i = 0; i < 9; ++i)
        e.covariance[i] = (now->covariance[i] + reference_->covariance[i]) / (turns * turns);
    effects_[screw] = e;
    reference_ = *now;
    return {};
}

SquaringAdvice ScrewLearning::turnsToSquare(const FieldMap &now) const
{
    SquaringAdvice advice;
    std::string why;
    const std::optional<Terms> current = TermsOf(now, why);
    if (!current)
    {
        advice.message = why;
        return advice;
    }
    // Every input in one vector, the map now first, then each learnt screw's effect; their
    // errors are independent of each other, so the covariance is block-diagonal in threes.
    std::vector<int> screws;
    std::vector<double> inputs(current->value.begin(), current->value.end());
    std::vector<const std::array<double, 9> *> blocks{&current->covariance};
    for (int s = 0; s < this->screws(); ++s)
        if (effects_[s])
        {
            screws.push_back(s);
            inputs.insert(inputs.end(), effects_[s]->perTurn.begin(), effects_[s]->perTurn.end());
            blocks.push_back(&effects_[s]->covariance);
        }
    if (screws.size() < 2)
    {
        advice.message = "learn two screws at least: turn each by a known amount and take a frame";
        return advice;
    }
    advice.centreKept = screws.size() >= 3;
    const std::vector<int> rows =
        advice.centreKept ? std::vector<int>{0, 1, 2} : std::vector<int>{1, 2};
    const auto solve = [&](const std::vector<double> &x, std::vector<double> &turns)
    {
        std::vector<std::array<double, 3>> effects(screws.size());
        for (std::size_t k = 0; k < screws.size(); ++k)
            for (int i = 0; i < 3; ++i)
                effects[k][i] = x[3 * (k + 1) + i];
        return SolveTurns(effects, rows, {x[0], x[1], x[2]}, turns);
    };
    std::vector<double> turns;
    if (!solve(inputs, turns))
    {
        advice.message = "the screws learnt move the sensor alike: learn another one, or turn "
                         "them further";
        return advice;
    }
    // Sigmas by propagating each input's covariance through the solution's derivatives, taken
    // numerically over steps small against each input's own sigma.
    std::vector<double> variance(turns.size(), 0.0);
    for (std::size_t b = 0; b < blocks.size(); ++b)
    {
        const std::array<double, 9> &cov = *blocks[b];
        std::array<std::vector<double>, 3> d;
        for (int p = 0; p < 3; ++p)
        {
            const double h = std::max(1e-12, 1e-4 * std::sqrt(std::max(0.0, cov[p * 4])));
            std::vector<double> up = inputs, down = inputs, tu, td;
            up[3 * b + p] += h;
            down[3 * b + p] -= h;
            if (!solve(up, tu) || !solve(down, td))
            {
                advice.message =
                    "the screws learnt move the sensor too nearly alike to trust the turns";
                return advice;
            }
            d[p].resize(turns.size());
            for (std::size_t k = 0; k < turns.size(); ++k)
                d[p][k] = (tu[k] - td[k]) / (2.0 * h);
        }
        for (std::size_t k = 0; k < turns.size(); ++k)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    variance[k] += d[i][k] * cov[i * 3 + j] * d[j][k];
    }
    for (std::size_t k = 0; k < turns.size(); ++k)
        advice.turns.push_back({screws[k], turns[k], std::sqrt(variance[k])});
    return advice;
}

} // namespace field
