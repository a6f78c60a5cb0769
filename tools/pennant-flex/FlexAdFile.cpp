/*
 * Loads an ad file into FlexAdFile. The bytes are read and parsed as JSON, and the markup object
 * is picked from a catalog ad's answer, from a top-level "markup" key, or from the whole object. A
 * file in an ads/ folder with a sibling static folder remembers that folder. openPagesAt rewrites
 * the markup so each paged area opens on one page. fetcher builds the function that finds an
 * asset's bytes from a given assets folder, else the catalog, else a download on the main run
 * loop.
 */
#include "tools/pennant-flex/FlexAdFile.h"

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Transfer.h"
#include "json/CJSONDeserializer.h"

#include <memory>

namespace {

// Sets "ip" of every pages element, on the top level and on the pages themselves.
core::Value withPagesAt(const core::Value& elements, int page);

// Only elements whose "t" is "p" change. They get "ip" set to the page, and each page entry with a
// "v" array has that array rewritten through withPagesAt. Other elements come back with the same
// content, and their children are not visited.
core::Value elementWithPagesAt(const core::Value& element, int page) {
    if (!element.isDictionary())
        return element;
    core::Dictionary dictionary = element.dictionary();
    const core::Value& kind = element["t"];
    if (kind.isString() && kind.utf8() == "p") {
        dictionary = dictionary.with(u"ip", core::Value(page));
        if (element["p"].isArray()) {
            core::Value::Array pages;
            for (const auto& pageEntry : element["p"].array()) {
                if (pageEntry.isDictionary() && pageEntry["v"].isArray())
                    pages.push_back(pageEntry.dictionary().with(u"v", withPagesAt(pageEntry["v"], page)));
                else
                    pages.push_back(pageEntry);
            }
            dictionary = dictionary.with(u"p", core::Value(std::move(pages)));
        }
    }
    return core::Value(std::move(dictionary));
}

core::Value withPagesAt(const core::Value& elements, int page) {
    if (!elements.isArray())
        return elements;
    core::Value::Array result;
    result.reserve(elements.array().size());
    for (const auto& element : elements.array())
        result.push_back(elementWithPagesAt(element, page));
    return core::Value(std::move(result));
}

std::string lastSegment(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isPlainFileName(const std::string& name) {
    // Rejects names that would point outside the assets folder once joined to it, such as ".." or
    // "a/b", and names holding a NUL.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// One GET, waited for on the main run loop.
std::optional<core::Data> download(const std::string& url, std::string& why) {
    // The handler holds its own share of the result slot, so storing the answer does not depend on
    // this frame.
    auto result = std::make_shared<std::optional<net::Result>>();
    net::Transfer::Handlers handlers;
    handlers.onComplete = [result](const net::Result& r) { *result = r; };
    auto transfer = net::Transfer::start(net::Request::get(url), std::move(handlers));
    // Waits up to 60 seconds of run-loop time; on a timeout the transfer is cancelled and the
    // reason says so.
    if (!core::RunLoop::main().runUntil([&] { return result->has_value(); }, 60)) {
        transfer->cancel();
        why = "no answer from " + url + " within a minute";
        return std::nullopt;
    }
    const net::Result& answer = **result;
    // A transport failure is checked first. A response that did arrive counts only with a 2xx
    // status, so a 404 gives "... answered 404".
    if (!answer.ok()) {
        why = url + ": " + answer.errorMessage;
        return std::nullopt;
    }
    if (answer.status < 200 || answer.status > 299) {
        why = url + " answered " + std::to_string(answer.status);
        return std::nullopt;
    }
    return answer.body;
}

} // namespace

std::optional<FlexAdFile> FlexAdFile::load(const std::filesystem::path& file, std::string& error) {
    const auto bytes = core::FileSystem::readFile(file.string());
    if (!bytes) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    const auto json = CJSONDeserializer::deserializer()->deserialize(*bytes);
    if (!json) {
        error = file.string() + ": not JSON the client can read";
        return std::nullopt;
    }
    if (!json->isDictionary()) {
        error = file.string() + ": neither an ad file nor a markup object";
        return std::nullopt;
    }
    FlexAdFile ad;
    // An "answer" that is not a dictionary is ignored, so {"answer": 1, "markup": {...}} still
    // uses its top-level markup.
    const core::Value& answer = (*json)["answer"];
    if (answer.isDictionary()) {
        if (!answer["markup"].isDictionary()) {
            error = file.string() + ": the ad's answer holds no markup object";
            return std::nullopt;
        }
        ad.m_markup = answer["markup"];
    } else if (json->dictionary().contains("markup")) {
        if (!(*json)["markup"].isDictionary()) {
            error = file.string() + ": \"markup\" is not a markup object";
            return std::nullopt;
        }
        ad.m_markup = (*json)["markup"];
    } else {
        ad.m_markup = *json;
    }
    // The path is made absolute first, so x.json named from inside ads/ still has a parent called
    // ads. The error_code form of is_directory keeps a filesystem error from throwing; the file is
    // simply left with no static root.
    const auto folder = std::filesystem::absolute(file).parent_path();
    std::error_code ec;
    if (folder.filename() == "ads" && std::filesystem::is_directory(folder.parent_path() / "static", ec))
        ad.m_staticRoot = folder.parent_path() / "static";
    return ad;
}

void FlexAdFile::openPagesAt(int page) {
    // Markup without an array "v" is left as it is.
    if (!m_markup.isDictionary() || !m_markup["v"].isArray())
        return;
    m_markup = m_markup.dictionary().with(u"v", withPagesAt(m_markup["v"], page));
}

adserver::MarkupLint::AssetFetcher FlexAdFile::fetcher(const std::string& assetsDir) const {
    // An empty fetcher stands for no catalog, and the lambda tests it before calling it.
    const auto catalog = m_staticRoot ? adserver::MarkupLint::catalogFetcher(*m_staticRoot)
                                      : adserver::MarkupLint::AssetFetcher();
    return [assetsDir, catalog](const std::string& name, const std::string& url,
                                std::string& why) -> std::optional<core::Data> {
        // A given assets folder is the only source. When neither candidate exists, the fetch fails
        // without trying the catalog or the network.
        if (!assetsDir.empty()) {
            for (const std::string& candidate : {lastSegment(url), name}) {
                if (!isPlainFileName(candidate))
                    continue;
                const std::string path = core::FileSystem::join(assetsDir, candidate);
                if (auto bytes = core::FileSystem::readFile(path))
                    return bytes;
            }
            why = "no file for it in " + assetsDir + " (looked for \"" + lastSegment(url) + "\" and \"" +
                  name + "\")";
            return std::nullopt;
        }
        // Any address starting with "{base}/" goes to the catalog fetcher; without a catalog it
        // fails rather than being downloaded.
        if (url.rfind("{base}/", 0) == 0) {
            if (catalog)
                return catalog(name, url, why);
            why =
                url + " is a catalog address, and this file is not in a catalog's ads/ folder (use --assets)";
            return std::nullopt;
        }
        if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
            return download(url, why);
        why = "\"" + url + "\" is not an http or https URL";
        return std::nullopt;
    };
}
