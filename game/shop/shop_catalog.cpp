/*
 * Turns the shop's JSON file into checked lists of looks and keeps the result for the current
 * asset root. Reading goes on past a bad value, noting it with its place in the file, so one run
 * reports as many mistakes as it can reach. The outcome is all or nothing: a single problem
 * empties the catalog, and callers need no checks of their own on prices, ids or colours. The
 * shared copy is filled on first use and replaced when the root changes, which ends the life of
 * pointers into the old lists.
 */
#include "game/shop/shop_catalog.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/scene/assets.h"
#include "platform/services/log.h"

namespace game {

namespace {

using nlohmann::json;

// Holds a reference to the caller's list, which must outlive it. Bad adds a line and returns, so
// the checks carry on after a failure.
struct Reader {
    std::vector<std::string>& problems;
    void Bad(const std::string& pointer, const std::string& what) {
        problems.push_back(std::string(ShopCatalog::FILE) + ": " + pointer + ": " + what);
    }

    // "#rrggbb" or [r, g, b] / [r, g, b, a] with parts from 0 to 1.
    bool ColorOf(const json& v, const std::string& at, platform::Color& out) {
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            // The digits are checked before std::stoi sees them, because stoi throws on text that
            // is no number and accepts signs and spaces.
            if (s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                // Two hex digits make one part from 0 to 1. For "#2f6fe0" they are 47, 111 and
                // 224, which give about 0.18, 0.44 and 0.88.
                auto part = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
                out = platform::Color(part(1), part(3), part(5), 1);
                return true;
            }
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // The fourth part starts at 1, so a colour of three parts is opaque.
            float c[4] = {0, 0, 0, 1};
            bool ok = true;
            for (size_t i = 0; i < v.size(); ++i) {
                // The type test must come before get, which throws on a value that is not a
                // number. Once one part fails, the rest are skipped.
                ok = ok && v[i].is_number() && v[i].get<double>() >= 0 && v[i].get<double>() <= 1;
                if (ok) c[i] = v[i].get<float>();
            }
            if (ok) {
                out = platform::Color(c[0], c[1], c[2], c[3]);
                return true;
            }
        }
        // On failure the output keeps its earlier value, and the message quotes what was found.
        Bad(at, "expected a colour (\"#rrggbb\" or [r, g, b] from 0 to 1), found " + v.dump());
        return false;
    }

    std::vector<ShopItem> List(const json& doc, const char* key, ShopItem::Kind kind, int slots) {
        std::vector<ShopItem> items;
        const std::string at = std::string("/") + key;
        // contains comes first because reading a missing key of a const json object is undefined.
        if (!doc.contains(key) || !doc[key].is_array() || doc[key].empty()) {
            Bad(at, "expected a list of at least one look");
            return items;
        }
        const json& list = doc[key];
        // More looks than slots would break the slot numbering of Shop::ItemAt: with 6 player
        // slots, a seventh player look would answer to index 6, which belongs to the first bomb.
        if (static_cast<int>(list.size()) > slots)
            Bad(at, "the shop shows " + std::to_string(slots) + " of these, found " + std::to_string(list.size()));
        std::set<std::string> ids;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string here = at + "/" + std::to_string(i);
            const json& e = list[i];
            // Asking a non-object for its members by key would throw, so such an entry is reported
            // and skipped.
            if (!e.is_object()) {
                Bad(here, "expected an object");
                continue;
            }
            // Reports misspelt keys. An optional one such as "emission" would otherwise be ignored
            // without a word.
            for (const auto& [k, v] : e.items()) {
                static const std::set<std::string> known = {"id", "name", "price", "color", "emission", "shininess", "burst"};
                if (!known.count(k)) Bad(here + "/" + k, "unknown key");
                (void)v;
            }
            ShopItem item;
            item.kind = kind;
            // Commas and colons are refused because the saved list of owned looks is split at
            // them: an id "a,b" would come back as two broken entries.
            if (e.contains("id") && e["id"].is_string() && !e["id"].get<std::string>().empty() &&
                e["id"].get<std::string>().find_first_of(",:") == std::string::npos) {
                item.id = e["id"].get<std::string>();
                if (!ids.insert(item.id).second) Bad(here + "/id", "\"" + item.id + "\" is named twice");
            } else {
                Bad(here + "/id", "expected a name without commas or colons");
            }
            if (e.contains("name") && e["name"].is_string() && !e["name"].get<std::string>().empty())
                item.name = e["name"].get<std::string>();
            else
                Bad(here + "/name", "expected a text");
            // A price must be written as a whole number: 250 passes, 250.0 is a float to the
            // parser and is refused. The range is tested on 64 bits, before the value is narrowed
            // to int.
            if (e.contains("price") && e["price"].is_number_integer() && e["price"].get<int64_t>() >= 0 &&
                e["price"].get<int64_t>() <= 1000000) {
                item.price = e["price"].get<int>();
                // ShopState::Owns grants the first look without payment, so any other price on it
                // would never be charged.
                if (i == 0 && item.price != 0) Bad(here + "/price", "the first look is the default, owned from the start: 0");
            } else {
                Bad(here + "/price", "expected a whole number of coins from 0 to 1000000");
            }
            // The results of ColorOf are not needed here, since a failure has already been added
            // to the problems.
            if (e.contains("color")) ColorOf(e["color"], here + "/color", item.color);
            else Bad(here + "/color", "missing");
            if (e.contains("emission")) ColorOf(e["emission"], here + "/emission", item.emission);
            if (e.contains("shininess")) {
                if (e["shininess"].is_number() && e["shininess"].get<double>() >= 0 && e["shininess"].get<double>() <= 1)
                    item.shininess = e["shininess"].get<float>();
                else
                    Bad(here + "/shininess", "expected a number from 0 to 1");
            }
            // Leaving the key out keeps the list empty, which means the burst keeps its own
            // colours. Writing an empty list is treated as a mistake.
            if (e.contains("burst")) {
                if (kind != ShopItem::Kind::Bomb) {
                    Bad(here + "/burst", "only a bomb's look has a burst");
                } else if (!e["burst"].is_array() || e["burst"].empty()) {
                    Bad(here + "/burst", "expected a list of colours");
                } else {
                    for (size_t b = 0; b < e["burst"].size(); ++b) {
                        platform::Color c;
                        if (ColorOf(e["burst"][b], here + "/burst/" + std::to_string(b), c)) item.burst.push_back(c);
                    }
                }
            }
            // An entry with bad values is still added, with defaults in their place; Load discards
            // the whole catalog in that case.
            items.push_back(std::move(item));
        }
        return items;
    }
};

}  // namespace

// The pointer leads into the catalog's own vector, so it is good only while that catalog is
// neither changed nor destroyed. An unknown id gives null.
const ShopItem* ShopCatalog::Find(ShopItem::Kind kind, const std::string& id) const {
    for (const ShopItem& item : Of(kind))
        if (item.id == id) return &item;
    return nullptr;
}

ShopCatalog ShopCatalog::Load(std::vector<std::string>& problems) {
    // The caller's list may already hold problems from elsewhere, so the count on entry is kept
    // and only new ones decide the result.
    const size_t before = problems.size();
    Reader r{problems};
    ShopCatalog catalog;
    std::ifstream in(platform::Assets::Root() / FILE);
    if (!in) {
        r.Bad("", "cannot be read");
        return catalog;
    }
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::parse_error& e) {
        r.Bad("", std::string("not JSON (") + e.what() + ")");
        return catalog;
    }
    if (!doc.is_object()) {
        r.Bad("", "expected an object with \"player\" and \"bombs\"");
        return catalog;
    }
    for (const auto& [k, v] : doc.items()) {
        if (k != "player" && k != "bombs") r.Bad("/" + k, "unknown key");
        (void)v;
    }
    catalog.player = r.List(doc, "player", ShopItem::Kind::Player, PLAYER_SLOTS);
    catalog.bombs = r.List(doc, "bombs", ShopItem::Kind::Bomb, BOMB_SLOTS);
    // One bad look empties both lists, so a half-valid shop is never sold from.
    if (problems.size() != before) return {};
    return catalog;
}

const ShopCatalog& ShopCatalog::Shared() {
    // Read again when the asset root changes (tests play several roots in one process).
    static ShopCatalog catalog;
    static std::filesystem::path root;
    static bool read = false;
    if (!read || root != platform::Assets::Root()) {
        // Set before loading, so a broken file is read and logged once per root and not on each
        // call.
        read = true;
        root = platform::Assets::Root();
        std::vector<std::string> problems;
        // An asset root without a shop (a test's, a showcase's) has nothing to sell.
        std::error_code ec;
        // The error_code form of exists does not throw; a path that cannot be examined counts as
        // having no shop. A file that exists but is broken goes through Load and is logged.
        catalog = std::filesystem::exists(root / FILE, ec) ? Load(problems) : ShopCatalog{};
        for (const std::string& p : problems) platform::Log::Error("shop: " + p);
    }
    return catalog;
}

}  // namespace game
