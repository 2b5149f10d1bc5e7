#include "Builder.h"

#include "RepeatedNames.h"
#include "Text.h"
#include "names/SplitMix64.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace quillbrook::names_data {

namespace {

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

// The names of one kind that serve an origin group, subgroup after subgroup:
// a subgroup is one (kind, gender, group) of the file, with the group's own
// entries and then those that serve every group.
struct Listing {
    std::vector<std::string> names;
    std::vector<double> weights;
    // Where each name stands in its subgroup: 0 for the most common, towards 1
    // for the rarest; negative for a name that fits every place.
    std::vector<double> places;
};

void AddSubgroup(Listing& listing, const CategorySource& source, Kind kind, Gender gender,
                 const std::string& group, double rankOffset, bool everyPlace) {
    std::vector<const Entry*> subgroup;
    for (const auto& entry : source.entries) {
        if (entry.kind == kind && entry.gender == gender && entry.group == group) {
            subgroup.push_back(&entry);
        }
    }
    const auto weights = GroupWeights(subgroup, rankOffset);
    std::vector<std::size_t> order(subgroup.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    std::vector<double> places(subgroup.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        places[order[rank]] = static_cast<double>(rank) / static_cast<double>(order.size());
    }
    for (std::size_t i = 0; i < subgroup.size(); ++i) {
        listing.names.push_back(subgroup[i]->name);
        listing.weights.push_back(weights[i]);
        listing.places.push_back(everyPlace ? -1.0 : places[i]);
    }
}

// One origin group's pools for one gender, and how many people it still owes.
struct GroupPools {
    std::string name; // empty for a category without groups
    int quota = 0;
    Listing given;
    Listing surnames;
    Listing middles; // starts with the given names, in the same order
    std::vector<std::string> initials;
    Pool givenPool{{}, {}};
    Pool surnamePool{{}, {}};
    // For each given name, lazily: the middle names of its band.
    std::vector<std::optional<Pool>> bands;
    std::vector<std::vector<std::size_t>> bandMembers;
    // For each given name, lazily: the surnames that would repeat it.
    std::vector<std::optional<RepeatedGivenName>> repetitions;
    // Where the file draws surnames by share: the surnames (indices into
    // `surnames`) still to be given, taken from the back.
    std::vector<std::size_t> surnameDeck;
    // The given names (indices into `given`) still to be given, likewise.
    std::vector<std::size_t> givenDeck;
};

GroupPools MakeGroup(const CategorySource& source, Gender gender, const std::string& group,
                     const BuildOptions& options) {
    GroupPools pools;
    pools.name = group;
    std::vector<std::string> serving{group};
    if (!group.empty()) {
        serving.push_back("");
    }
    const double offset = options.rankOffset;
    for (const auto& g : serving) {
        AddSubgroup(pools.given, source, Kind::Given, gender, g, offset, false);
        AddSubgroup(pools.given, source, Kind::Given, Gender::Unisex, g, offset, false);
        AddSubgroup(pools.surnames, source, Kind::Surname,
                    source.gendersSurnames ? gender : Gender::Any, g, offset, false);
    }
    // Where the initial stands for the father's name, it comes from the names
    // a man of the same group would draw his own initial from; their places
    // in the men's list still follow the given name's place, a father being of
    // the generation just before, whose fashion sits near the child's.
    // Where the culture's middle names are a vocabulary of their own, no
    // given name stands in for one.
    const Gender middleGender = source.initials == InitialsRule::Fathers ? Gender::Male : gender;
    if (source.initials == InitialsRule::MiddleNames) {
        pools.middles = Listing{};
    } else if (middleGender == gender) {
        pools.middles = pools.given;
    } else {
        for (const auto& g : serving) {
            AddSubgroup(pools.middles, source, Kind::Given, middleGender, g, offset, false);
            AddSubgroup(pools.middles, source, Kind::Given, Gender::Unisex, g, offset, false);
        }
    }
    for (const auto& g : serving) {
        AddSubgroup(pools.middles, source, Kind::Middle, middleGender, g, offset, true);
        AddSubgroup(pools.middles, source, Kind::Middle, Gender::Unisex, g, offset, true);
    }
    if (pools.middles.names.empty()) {
        throw std::runtime_error(source.path + ": no middle names for a " +
                                 std::string(GenderWord(gender)) + " middle initial" +
                                 (group.empty() ? "" : " in group " + group));
    }
    for (const auto& name : pools.middles.names) {
        const auto initial = InitialOf(name);
        if (!initial) {
            throw std::runtime_error(source.path + ": \"" + name +
                                     "\" has no letter with a capital for a middle initial");
        }
        pools.initials.push_back(*initial);
    }
    pools.givenPool = Pool(pools.given.names, pools.given.weights);
    pools.surnamePool = Pool(pools.surnames.names, pools.surnames.weights);
    pools.bands.resize(pools.given.names.size());
    pools.bandMembers.resize(pools.given.names.size());
    pools.repetitions.resize(pools.given.names.size());
    return pools;
}

// The pool of middle names that go with given name `g`: names of the same
// generation's fashion, taken as those whose place in their list lies within
// `band` of the given name's, and the names that fit every place.
Pool& BandOf(GroupPools& pools, std::size_t g, double band) {
    if (!pools.bands[g]) {
        const double place = pools.given.places[g];
        std::vector<std::string> names;
        std::vector<double> weights;
        auto& members = pools.bandMembers[g];
        const auto& all = pools.middles;
        const auto inBand = [&](std::size_t i) {
            return all.places[i] < 0.0 || std::abs(all.places[i] - place) <= band;
        };
        // A band with no other name than the given one (a list of two or
        // three) gives way to the whole list.
        bool other = false;
        for (std::size_t i = 0; i < all.names.size(); ++i) {
            other = other || (inBand(i) && all.names[i] != pools.given.names[g]);
        }
        for (std::size_t i = 0; i < all.names.size(); ++i) {
            if (!other || inBand(i)) {
                members.push_back(i);
                names.push_back(all.names[i]);
                weights.push_back(all.weights[i]);
            }
        }
        pools.bands[g].emplace(std::move(names), std::move(weights));
    }
    return *pools.bands[g];
}

// Withdraws every place `name` holds in `listing` from `pool`, which draws
// over that listing.
void WithdrawName(Pool& pool, const Listing& listing, const std::string& name) {
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        if (listing.names[i] == name) {
            pool.Withdraw(i);
        }
    }
}

// How many rows each name of one kind has taken, against the most it may take.
class RowCounter {
public:
    explicit RowCounter(int cap) : cap_(cap) {}

    // Counts one more row for `name`; true once it has as many as the cap allows.
    bool CountReachesCap(const std::string& name) { return ++rows_[name] >= cap_; }

    bool AtCap(const std::string& name) const {
        const auto found = rows_.find(name);
        return found != rows_.end() && found->second >= cap_;
    }

private:
    int cap_;
    std::map<std::string, int> rows_;
};

// The names of `quota` people, each as near its share of them as whole rows
// allow (at most `cap` rows): a name due 2.6 people gets 2 or 3, one due
// 0.3 gets one in three draws. Systematic sampling over the names in a
// shuffled order, from one random start, then shuffled again, so that which
// rare names come out, and in which order, is still chance.
std::vector<std::size_t> ShareDeck(const Listing& names, int quota, int cap, Random& random) {
    const std::size_t n = names.names.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    const auto shuffle = [&](std::vector<std::size_t>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const auto j = static_cast<std::size_t>(random.NextUnit() * static_cast<double>(i));
            std::swap(items[i - 1], items[std::min(j, i - 1)]);
        }
    };
    shuffle(order);
    double total = 0.0;
    for (const double w : names.weights) {
        total += w;
    }
    std::vector<std::size_t> deck;
    if (total <= 0.0) {
        return deck;
    }
    const double start = random.NextUnit();
    double reached = 0.0;
    for (const std::size_t i : order) {
        const double due = std::min(static_cast<double>(cap),
                                    static_cast<double>(quota) * names.weights[i] / total);
        // The points start, start + 1, ... that fall in [reached, reached + due).
        const auto before = static_cast<long>(std::floor(reached - start));
        const auto after = static_cast<long>(std::floor(reached + due - start));
        for (long k = before; k < after; ++k) {
            deck.push_back(i);
        }
        reached += due;
    }
    shuffle(deck);
    return deck;
}

// Each group's number of people: its share of `rows`, rounded so that the
// numbers add up to `rows` (largest remainder first, then file order).
std::vector<int> Quotas(const std::vector<OriginGroup>& groups, int rows) {
    std::vector<int> quotas;
    std::vector<std::pair<long, std::size_t>> remainders;
    int given = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const long exact = static_cast<long>(groups[i].sharePerMille) * rows;
        quotas.push_back(static_cast<int>(exact / 1000));
        given += quotas.back();
        remainders.push_back({exact % 1000, i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; given < rows && i < remainders.size(); ++i, ++given) {
        ++quotas[remainders[i].second];
    }
    return quotas;
}

std::vector<Person> BuildGender(const CategorySource& source, Gender gender,
                                const BuildOptions& options, BuildReport* report) {
    const std::string genderWord(GenderWord(gender));
    const int cap = std::max(1, options.rowsPerGender * options.capPerMille / 1000);
    // A file's own cap for a kind of name replaces the build's.
    const auto capOf = [&](int perMille) {
        return perMille > 0 ? std::max(1, options.rowsPerGender * perMille / 1000) : cap;
    };
    const int givenCap = capOf(source.givenCapPerMille);
    const int surnameCap = capOf(source.surnameCapPerMille);

    std::vector<GroupPools> groups;
    if (source.groups.empty()) {
        groups.push_back(MakeGroup(source, gender, "", options));
        groups.back().quota = options.rowsPerGender;
    } else {
        const auto quotas = Quotas(source.groups, options.rowsPerGender);
        for (std::size_t i = 0; i < source.groups.size(); ++i) {
            groups.push_back(MakeGroup(source, gender, source.groups[i].name, options));
            groups.back().quota = quotas[i];
        }
    }

    const std::uint64_t stream = options.seed ^ Hash(source.category + "/" + genderWord);
    Random deckRandom(stream);
    if (source.surnamesByShare) {
        for (auto& group : groups) {
            group.surnameDeck = ShareDeck(group.surnames, group.quota, surnameCap, deckRandom);
        }
    }
    // Every given name takes its share of each group's people to the row, so
    // that the commonest names of each generation stand on their shares: a
    // free draw of 1,000 strays by a sixth from a name due 50 rows.
    for (auto& group : groups) {
        group.givenDeck = ShareDeck(group.given, group.quota, givenCap, deckRandom);
    }
    std::vector<Person> people;
    std::set<std::string> taken;
    // The cap holds for the whole category and gender: a name that serves
    // several groups counts once, and leaves every group's pool at its cap.
    RowCounter givenRows(givenCap);
    RowCounter surnameRows(surnameCap);
    int owed = options.rowsPerGender;
    const long attempts = 50L * options.rowsPerGender;
    for (long attempt = 0; attempt < attempts && owed > 0; ++attempt) {
        // Each attempt draws from a stream of its own, so that a person drawn
        // again (a well-known name refused, a row already taken) changes that
        // row alone, and every later row comes out as it would have: a reading
        // of the built rows stays true once the names it found are refused.
        Random random(SplitMix64(stream ^ static_cast<std::uint64_t>(attempt + 1)).Next());
        // The group first, by what each still owes, so that every group ends
        // with exactly its share.
        std::size_t k = 0;
        if (groups.size() > 1) {
            double target = random.NextUnit() * owed;
            while (k + 1 < groups.size() && (groups[k].quota == 0 || target >= groups[k].quota)) {
                target -= groups[k].quota;
                ++k;
            }
            while (groups[k].quota == 0 && k > 0) { // rounding at the very end
                --k;
            }
        }
        auto& group = groups[k];
        if (group.givenPool.Empty() || group.surnamePool.Empty()) {
            break;
        }
        // The surname first, and kept while the rest is drawn again for a row
        // not yet taken: otherwise every clash would be a draw lost to the most
        // common surname (a third of the Vietnamese are Nguyễn, and Nguyễn Văn
        // Minh is common), and its share would fall short of its weight.
        // A deck that has run short (a surname at its cap, a draw that found
        // no free row) leaves the rest to the weighted draw.
        const bool fromDeck = !group.surnameDeck.empty();
        const std::size_t s = fromDeck ? group.surnameDeck.back() : group.surnamePool.Draw(random);
        if (fromDeck) {
            group.surnameDeck.pop_back();
        }
        const auto& surname = group.surnames.names[s];
        // The given name from its deck. Where the first try fails (a
        // well-known person's name, a row already taken), the second takes
        // another name from the end the deck deals last, and the failed one
        // goes to that end, so that each name keeps its share and the names
        // the next rows are dealt stay as they were; further tries, and a
        // name the draws have brought to its cap, take the weighted draw.
        std::optional<std::size_t> dealt;
        if (!group.givenDeck.empty()) {
            dealt = group.givenDeck.back();
            group.givenDeck.pop_back();
        }
        const auto dealable = [&](std::size_t g) { return !givenRows.AtCap(group.given.names[g]); };
        std::optional<Person> drawn;
        for (int tries = 0; tries < 16 && !drawn; ++tries) {
            std::size_t g = 0;
            if (tries == 0 && dealt && dealable(*dealt)) {
                g = *dealt;
            } else if (const auto other =
                           tries == 1 && dealt
                               ? std::find_if(
                                     group.givenDeck.begin(), group.givenDeck.end(),
                                     [&](std::size_t i) { return i != *dealt && dealable(i); })
                               : group.givenDeck.end();
                       other != group.givenDeck.end()) {
                g = *other;
                group.givenDeck.erase(other);
                group.givenDeck.insert(group.givenDeck.begin(), *dealt);
            } else {
                g = group.givenPool.Draw(random);
            }
            if (const auto* lists =
                    options.refusedFullNames.Holders(group.given.names[g], surname)) {
                if (report != nullptr) {
                    for (const auto& label : *lists) {
                        ++report->refusedByList[label];
                    }
                }
                continue; // a well-known person's full name
            }
            auto& repetition = group.repetitions[g];
            if (!repetition) {
                repetition.emplace(group.given.names[g], source.syllableNames
                                                             ? NameWriting::Syllables
                                                             : NameWriting::Words);
            }
            if (repetition->RepeatedBy(surname)) {
                continue; // Ivan Ivanov, Jan Jansen: the same name twice
            }
            // The middle name is another person's name than the given one; a
            // band holding only that one name has no other to give.
            const Pool& band = BandOf(group, g, options.middleBand);
            const auto& givenName = group.given.names[g];
            std::size_t m = band.Draw(random);
            for (int retry = 0; retry < 64 && band.Name(m) == givenName; ++retry) {
                m = band.Draw(random);
            }
            if (band.Name(m) == givenName) {
                continue;
            }
            const auto& initial = group.initials[group.bandMembers[g][m]];
            if (taken.insert(givenName + '\t' + initial + '\t' + surname).second) {
                drawn =
                    Person{source.category, genderWord, givenName, initial, surname, group.name};
            }
        }
        if (!drawn) {
            continue;
        }
        Person person = std::move(*drawn);
        if (givenRows.CountReachesCap(person.givenName)) {
            for (auto& pools : groups) {
                WithdrawName(pools.givenPool, pools.given, person.givenName);
            }
        }
        if (surnameRows.CountReachesCap(person.surname)) {
            for (auto& pools : groups) {
                WithdrawName(pools.surnamePool, pools.surnames, person.surname);
            }
        }
        --group.quota;
        --owed;
        people.push_back(std::move(person));
    }
    if (owed > 0) {
        std::string short_;
        for (const auto& group : groups) {
            if (group.quota > 0 && !group.name.empty()) {
                short_ += (short_.empty() ? " (group \"" : ", \"") + group.name + "\" " +
                          std::to_string(group.quota) + " short";
            }
        }
        if (!short_.empty()) {
            short_ += ")";
        }
        throw std::runtime_error(
            source.path + ": only " + std::to_string(people.size()) + " distinct " + genderWord +
            " people of " + std::to_string(options.rowsPerGender) + " could be drawn" + short_ +
            " with each name capped at " + std::to_string(cap) + " rows" +
            (givenCap != cap ? " (given names at " + std::to_string(givenCap) + ")" : "") +
            (surnameCap != cap ? " (surnames at " + std::to_string(surnameCap) + ")" : "") +
            "; the lists are too short");
    }
    return people;
}

} // namespace

Random::Random(std::uint64_t seed) {
    // The four words of state from one seed, as the generator's authors
    // advise: each the next output of SplitMix64.
    SplitMix64 seeder(seed);
    for (auto& word : state_) {
        word = seeder.Next();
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

std::vector<Person> BuildPeople(const CategorySource& source, const BuildOptions& options,
                                BuildReport* report) {
    auto people = BuildGender(source, Gender::Male, options, report);
    auto women = BuildGender(source, Gender::Female, options, report);
    people.insert(people.end(), std::make_move_iterator(women.begin()),
                  std::make_move_iterator(women.end()));
    return people;
}

} // namespace quillbrook::names_data
