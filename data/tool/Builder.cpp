#include "Builder.h"

#include "Text.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace quillbrook::names_data {

namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
    x += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// FNV-1a, so that each category and gender gets its own stream: adding or
// changing one category leaves every other one's rows as they were.
std::uint64_t Hash(std::string_view text) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    return h;
}

// Weighted choice over a fixed list, from which a name can be withdrawn once it
// has reached its cap.
class Pool {
public:
    Pool(std::vector<std::string> names, std::vector<double> weights)
        : names_(std::move(names)), weights_(std::move(weights)) {
        Rebuild();
    }

    bool Empty() const { return total_ <= 0.0; }
    std::size_t Size() const { return names_.size(); }
    const std::string& Name(std::size_t i) const { return names_[i]; }

    std::size_t Draw(Random& random) const {
        const double target = random.NextUnit() * total_;
        auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), target);
        if (it == cumulative_.end()) {
            // Rounding put the target on the total: take the last live entry.
            it = std::lower_bound(cumulative_.begin(), cumulative_.end(), total_);
        }
        return static_cast<std::size_t>(it - cumulative_.begin());
    }

    void Withdraw(std::size_t i) {
        weights_[i] = 0.0;
        Rebuild();
    }

private:
    void Rebuild() {
        cumulative_.resize(weights_.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < weights_.size(); ++i) {
            sum += weights_[i];
            cumulative_[i] = sum;
        }
        total_ = sum;
    }

    std::vector<std::string> names_;
    std::vector<double> weights_;
    std::vector<double> cumulative_;
    double total_ = 0.0;
};

// The pool made of the listed (kind, gender) groups of a source, in that order.
Pool MakePool(const CategorySource& source, const std::vector<std::pair<Kind, Gender>>& groups,
              double rankOffset) {
    std::vector<std::string> names;
    std::vector<double> weights;
    for (const auto& [kind, gender] : groups) {
        std::vector<const Entry*> group;
        for (const auto& entry : source.entries) {
            if (entry.kind == kind && entry.gender == gender) {
                group.push_back(&entry);
            }
        }
        const auto groupWeights = GroupWeights(group, rankOffset);
        for (std::size_t i = 0; i < group.size(); ++i) {
            names.push_back(group[i]->name);
            weights.push_back(groupWeights[i]);
        }
    }
    return Pool(std::move(names), std::move(weights));
}

// Draws from `pool`, withdrawing a name once it has been accepted `cap` times.
class CappedPool {
public:
    CappedPool(Pool pool, int cap) : pool_(std::move(pool)), counts_(pool_.Size(), 0), cap_(cap) {}

    bool Empty() const { return pool_.Empty(); }
    std::size_t Draw(Random& random) const { return pool_.Draw(random); }
    const std::string& Name(std::size_t i) const { return pool_.Name(i); }
    void Accept(std::size_t i) {
        if (++counts_[i] >= cap_) {
            pool_.Withdraw(i);
        }
    }

private:
    Pool pool_;
    std::vector<int> counts_;
    int cap_;
};

std::vector<Person> BuildGender(const CategorySource& source, Gender gender,
                                const BuildOptions& options) {
    const std::string genderWord(GenderWord(gender));
    const int cap = std::max(1, options.rowsPerGender * options.capPerMille / 1000);
    CappedPool given(MakePool(source, {{Kind::Given, gender}, {Kind::Given, Gender::Unisex}},
                              options.rankOffset),
                     cap);
    CappedPool surnames(MakePool(source,
                                 {{Kind::Surname, source.gendersSurnames ? gender : Gender::Any}},
                                 options.rankOffset),
                        cap);
    const Pool middles = MakePool(source,
                                  {{Kind::Given, gender},
                                   {Kind::Given, Gender::Unisex},
                                   {Kind::Middle, gender},
                                   {Kind::Middle, Gender::Unisex}},
                                  options.rankOffset);
    std::vector<std::string> initials;
    for (std::size_t i = 0; i < middles.Size(); ++i) {
        const auto initial = InitialOf(middles.Name(i));
        if (!initial) {
            throw std::runtime_error(source.path + ": \"" + middles.Name(i) +
                                     "\" has no letter with a capital for a middle initial");
        }
        initials.push_back(*initial);
    }

    Random random(options.seed ^ Hash(source.category + "/" + genderWord));
    std::vector<Person> people;
    std::set<std::string> taken;
    const long attempts = 50L * options.rowsPerGender;
    for (long attempt = 0;
         attempt < attempts && people.size() < static_cast<std::size_t>(options.rowsPerGender);
         ++attempt) {
        if (given.Empty() || surnames.Empty()) {
            break;
        }
        const std::size_t g = given.Draw(random);
        const std::size_t s = surnames.Draw(random);
        // The middle name is another person's name than the given one; a pool
        // holding only that one name has no other to give.
        std::size_t m = middles.Draw(random);
        for (int retry = 0; retry < 64 && middles.Name(m) == given.Name(g); ++retry) {
            m = middles.Draw(random);
        }
        if (middles.Name(m) == given.Name(g)) {
            continue;
        }
        Person person{source.category, genderWord, given.Name(g), initials[m], surnames.Name(s)};
        if (!taken.insert(person.givenName + '\t' + person.middleInitial + '\t' + person.surname)
                 .second) {
            continue;
        }
        given.Accept(g);
        surnames.Accept(s);
        people.push_back(std::move(person));
    }
    if (people.size() < static_cast<std::size_t>(options.rowsPerGender)) {
        throw std::runtime_error(
            source.path + ": only " + std::to_string(people.size()) + " distinct " + genderWord +
            " people of " + std::to_string(options.rowsPerGender) + " could be drawn with each " +
            "name capped at " + std::to_string(cap) + " rows; the lists are too short");
    }
    return people;
}

} // namespace

Random::Random(std::uint64_t seed) {
    for (auto& word : state_) {
        word = SplitMix(seed);
    }
}

std::uint64_t Random::Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

double Random::NextUnit() {
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

std::vector<double> GroupWeights(const std::vector<const Entry*>& group, double rankOffset) {
    std::vector<double> weights;
    weights.reserve(group.size());
    double sum = 0.0;
    for (std::size_t rank = 0; rank < group.size(); ++rank) {
        const auto& entry = *group[rank];
        const double w = entry.weight ? static_cast<double>(*entry.weight)
                                      : 1.0 / (static_cast<double>(rank) + rankOffset);
        weights.push_back(w);
        sum += w;
    }
    for (auto& w : weights) {
        w = w * static_cast<double>(group.size()) / sum;
    }
    return weights;
}

std::vector<Person> BuildPeople(const CategorySource& source, const BuildOptions& options) {
    auto people = BuildGender(source, Gender::Male, options);
    auto women = BuildGender(source, Gender::Female, options);
    people.insert(people.end(), std::make_move_iterator(women.begin()),
                  std::make_move_iterator(women.end()));
    return people;
}

} // namespace quillbrook::names_data
