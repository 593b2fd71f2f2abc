// The contact sheet: cards read from the files, the page written with its data as JSON and a
// small script that builds, filters and sorts the cards in the browser.
#include "vrmesh/Sheet.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "batch/Thumbnail.h"
#include "vrmesh/Commands.h"
#include "convert/PendingOutput.h"
#include "meshfile/VoxelMeshFile.h"

using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VoxelMeshFile;

namespace vrmesh {
namespace fs = std::filesystem;

namespace {

// Bytes per name record in channel 7. MaterialNames uses it both to accept the channel and to step
// through its data.
constexpr int kMaterialNameSize = 260;
// Written into each page and looked for by WriteSheet before it replaces a file. If this text
// changes, sheets already on disk are no longer recognized and are refused.
constexpr const char* kGenerator = "<meta name=\"generator\" content=\"vrmesh sheet\">";

// The material names of the last voxel that holds them, as the reader takes them.
std::vector<std::string> MaterialNames(const std::string& path) {
    std::vector<std::string> names;
    VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) return names;
    // The test decrements i, so the body sees the last index down to 0: with three voxels 2, 1, 0.
    // The walk stops at the first voxel that yields names.
    for (int32_t i = reader.GetNumVoxels(); i-- > 0 && names.empty();) {
        MeshVoxel* voxel = reader.GetVoxel(i);
        if (!voxel) continue;
        const MeshChannel* channel = voxel->GetChannel(7);
        // The element size has to match and the data has to be whole, or the fixed steps below
        // would cut names in the wrong places or read past what is held.
        if (channel && channel->elementSize == kMaterialNameSize && channel->IsComplete() && channel->GetData()) {
            const char* bytes = static_cast<const char*>(channel->GetData());
            for (uint32_t k = 0; k < channel->GetElementCount(kMaterialNameSize); ++k) {
                const char* field = bytes + std::size_t(k) * kMaterialNameSize;
                // The length is bounded because a name may fill its record without a terminator.
                // Blank records are kept as empty strings, since the page numbers materials by
                // their position in this list.
                names.emplace_back(field, strnlen(field, kMaterialNameSize));
            }
        }
        // The names are already copied into strings, so nothing refers to the channel data once
        // the voxel is released.
        reader.ReleaseVoxel(voxel);
    }
    reader.Close();
    return names;
}

// Returns -1 when the path cannot be examined, which InspectCard takes to mean that there is no
// picture.
int64_t MtimeNs(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return -1;
    // Nanoseconds let a mesh and a picture written within the same second be ordered. The cast
    // widens the seconds before they are multiplied.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Used for the page title, which goes straight into the markup. Card text travels as JSON and is
// escaped by the script instead.
std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A relative path as a URL: every byte but letters, digits, "-._~" and "/" percent-encoded, so
// that names that are not UTF-8 still reach their files.
std::string UrlPath(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url;
    // The bytes are unsigned so that the shift below gives an index from 0 to 15; a negative char
    // would index outside kHex. A space becomes %20, and the bytes C3 A9 become %C3%A9.
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// The ids and classes here must agree with the markup in WriteSheet and the cards built by
// kScript. content-visibility lets the browser skip drawing off-screen cards, with the intrinsic
// size standing in for their height so that scrolling stays steady.
constexpr const char* kStyle = R"(
:root { color-scheme: light dark; --bg: #f4f3f1; --card: #fff; --ink: #222; --dim: #666; --line: #ddd; }
@media (prefers-color-scheme: dark) { :root { --bg: #1c1c1e; --card: #2a2a2d; --ink: #eee; --dim: #aaa; --line: #444; } }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.35 system-ui, sans-serif; background: var(--bg); color: var(--ink); }
header { position: sticky; top: 0; z-index: 1; display: flex; flex-wrap: wrap; gap: .5rem 1rem; align-items: center;
         padding: .6rem 1rem; background: var(--bg); border-bottom: 1px solid var(--line); }
h1 { font-size: 1.1rem; margin: 0; overflow-wrap: anywhere; }
#count { color: var(--dim); }
#filter { flex: 1 1 12rem; min-width: 0; padding: .35rem .5rem; font: inherit; }
#cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(11rem, 1fr)); gap: .75rem; padding: 1rem; }
.card { content-visibility: auto; contain-intrinsic-size: auto 19rem; background: var(--card); border: 1px solid var(--line);
        border-radius: 6px; padding: .5rem; cursor: pointer; min-width: 0; }
.card:focus { outline: 2px solid #4a7bd0; }
.card img, .card .none { display: block; width: 100%; height: auto; aspect-ratio: 1; background: #8881; border-radius: 4px; }
.card .none { display: grid; place-items: center; color: var(--dim); }
.card h2 { font-size: .95rem; margin: .4rem 0 .2rem; overflow-wrap: anywhere; }
.card p { margin: .15rem 0; color: var(--dim); font-size: .85rem; overflow-wrap: anywhere; }
.ok { color: #2a8a3a !important; } .bad { color: #c0392b !important; }
dialog { max-width: min(44rem, 96vw); width: 100%; border: 1px solid var(--line); border-radius: 8px; background: var(--card); color: var(--ink); }
dialog::backdrop { background: #0008; }
dialog img { display: block; width: 100%; height: auto; max-height: 70vh; object-fit: contain; }
dialog table { border-collapse: collapse; margin-top: .5rem; width: 100%; }
dialog th { text-align: left; color: var(--dim); padding-right: 1rem; vertical-align: top; white-space: nowrap; }
dialog td { overflow-wrap: anywhere; }
#close { float: right; font-size: 1.2rem; }
)";

// Each card is known by its index in the library array: data-i, nodes and lowered all use it.
// Sorting moves the elements on the page but leaves these arrays in order, so filtering and the
// detail dialog still find the right entry after a sort. The script looks up its elements as it
// starts, so it must come after them in the page.
constexpr const char* kScript = R"(
"use strict";
const library = JSON.parse(document.getElementById("library").textContent);
const box = document.getElementById("cards");
const esc = s => String(s).replace(/[&<>"']/g, c => ({"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;"})[c]);
const bytes = n => n < 1024 ? n + " B" : n < 1048576 ? (n / 1024).toFixed(1) + " KB" : (n / 1048576).toFixed(1) + " MB";
const number = n => n.toLocaleString("en-US");
box.innerHTML = library.map((c, i) =>
  `<article class="card" data-i="${i}" tabindex="0">` +
  (c.thumbnail ? `<img loading="lazy" decoding="async" width="256" height="256" src="${esc(c.picture)}" alt="${esc(c.name)}">`
               : `<div class="none">no picture</div>`) +
  `<h2 class="name">${esc(c.name)}</h2>` +
  `<p><span class="faces">${number(c.faces)}</span> faces · <span class="voxels">${c.voxels}</span> voxels · <span class="size">${bytes(c.size)}</span></p>` +
  `<p class="materials">${c.materials.map(esc).join(", ")}</p>` +
  `<p class="${c.verifies ? "ok" : "bad"}">${c.verifies ? "verifies" : "does not verify"}</p></article>`).join("");
const nodes = Array.from(box.children);
const lowered = library.map(c => [c.name.toLowerCase(), c.materials.map(m => m.toLowerCase())]);
const count = document.getElementById("count");
function showCount(shown) { count.textContent = shown === library.length ? `${library.length} files` : `${shown} of ${library.length} files`; }
showCount(library.length);
document.getElementById("filter").addEventListener("input", e => {
  const q = e.target.value.trim().toLowerCase();
  let shown = 0;
  lowered.forEach(([name, materials], i) => {
    const match = !q || name.includes(q) || materials.some(m => m.includes(q));
    nodes[i].hidden = !match;
    shown += match;
  });
  showCount(shown);
});
const orders = {
  name: (a, b) => library[a].name.localeCompare(library[b].name) || a - b,
  faces: (a, b) => library[b].faces - library[a].faces || a - b,
  size: (a, b) => library[b].size - library[a].size || a - b,
};
function sortBy(key) {
  const order = library.map((c, i) => i).sort(orders[key]);
  const fragment = document.createDocumentFragment();
  for (const i of order) fragment.appendChild(nodes[i]);
  box.appendChild(fragment);
}
const sort = document.getElementById("sort");
sort.addEventListener("change", () => sortBy(sort.value));
sortBy(sort.value);
const detail = document.getElementById("detail");
function show(c) {
  const big = document.getElementById("big");
  big.hidden = !c.thumbnail;
  if (c.thumbnail) { big.src = c.picture; big.alt = c.name; }
  const rows = [["file", c.file], ["size", `${bytes(c.size)} (${number(c.size)} bytes)`], ["faces", number(c.faces)],
                ["voxels", c.voxels], ["materials", c.materials.map((m, id) => `${id}: ${m}`).join("\n") || "none"],
                ["verifies", c.verifies ? "yes" : "no: " + c.fault]];
  if (c.thumbnailError) rows.push(["picture", c.thumbnailError]);
  document.getElementById("facts").innerHTML =
    rows.map(([k, v]) => `<tr><th>${k}</th><td>${esc(v).replace(/\n/g, "<br>")}</td></tr>`).join("");
  detail.showModal();
}
box.addEventListener("click", e => { const card = e.target.closest(".card"); if (card) show(library[card.dataset.i]); });
box.addEventListener("keydown", e => {
  const card = e.target.closest(".card");
  if (card && (e.key === "Enter" || e.key === " ")) { e.preventDefault(); show(library[card.dataset.i]); }
});
document.getElementById("close").addEventListener("click", () => detail.close());
detail.addEventListener("click", e => { if (e.target === detail) detail.close(); });
)";

}  // namespace

// Walks the folder tree and returns sorted paths. Errors are not reported: a folder that cannot be
// opened gives an empty list, and a failed step ends the walk with the files found so far.
std::vector<std::string> FindMeshFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            // Recursion has to be turned off before the loop advances the iterator, because that
            // step is what enters the directory. The continue alone would skip only the entry
            // itself.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        std::string ext = it->path().extension().string();
        // Lowercasing lets ".VRMESH" match too. The unsigned cast is needed because std::tolower
        // is undefined for negative values other than EOF.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".vrmesh" && it->is_regular_file(ec)) files.push_back(it->path().generic_string());
    }
    // Directory iteration has no specified order; sorting makes the order of the cards repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Gathers one card and keeps going when a step fails: the failure ends up in fault or
// thumbnailError, so a damaged file still gets its place on the sheet.
SheetCard InspectCard(const std::string& path, const std::string& sheetFolder, int thumbnailSize) {
    SheetCard card;
    const fs::path mesh(path);
    // Both sides are made absolute because lexically_relative compares only text and gives an
    // empty path when just one of them is absolute. A mesh /lib/a/x.vrmesh on a sheet in /lib
    // becomes "a/x.vrmesh".
    card.file = fs::absolute(mesh).lexically_relative(fs::absolute(sheetFolder)).generic_string();
    card.name = mesh.filename().string();
    const FileCheck check = CheckFile(path);
    card.size = check.size;
    if (!check.opened) {
        // For a file the check could not open, the size comes from the file system when it can be
        // had.
        struct stat info;
        if (stat(path.c_str(), &info) == 0) card.size = static_cast<uint64_t>(info.st_size);
    }
    // A negative count is raised to 0 first; cast directly, -1 would become 4294967295.
    card.voxels = static_cast<uint32_t>(std::max(0, check.voxels));
    card.faces = check.geometryFaces;
    card.verifies = check.opened && check.problem.empty();
    card.fault = check.problem;
    if (check.opened) card.materials = MaterialNames(path);

    // The picture sits beside the mesh under the same name, so x.vrmesh goes with x.png.
    const std::string picture = fs::path(mesh).replace_extension(".png").string();
    const int64_t pictureTime = MtimeNs(picture);
    // Draws only when the picture is missing or older than the mesh; equal times count as up to
    // date. A thumbnailSize of 0 draws nothing, though a picture that already exists is still used
    // below.
    if (thumbnailSize > 0 && check.opened && (pictureTime < 0 || pictureTime < MtimeNs(path))) {
        std::string error, file;
        if (!batch::MakeThumbnail(path, picture, thumbnailSize, false, true, nullptr, &error, &file)) {
            // A file without preview is drawn from its geometry.
            std::string again, againFile;
            // Only when this second attempt fails too is an error recorded, and it is the first
            // attempt's text that is kept.
            if (!batch::MakeThumbnail(path, picture, thumbnailSize, true, true, nullptr, &again, &againFile))
                card.thumbnailError = error;
        }
    }
    // A picture left from before is not shown after a failed redraw, since it would be out of
    // date. With neither a picture nor an error, the last branch supplies a reason for the detail
    // dialog.
    if (MtimeNs(picture) >= 0 && card.thumbnailError.empty())
        card.thumbnail = fs::absolute(picture).lexically_relative(fs::absolute(sheetFolder)).generic_string();
    else if (card.thumbnailError.empty())
        card.thumbnailError = thumbnailSize > 0 ? "the file does not open" : "no picture";
    return card;
}

bool WriteSheet(const std::vector<SheetCard>& cards, const std::string& out, const std::string& title,
                std::string* error) {
    // A page that is not one of ours is left alone.
    {
        // The block closes this stream before the page is replaced. A path with no file yet passes
        // straight through.
        std::ifstream existing(out, std::ios::binary);
        if (existing) {
            std::string head(4096, '\0');
            existing.read(head.data(), static_cast<std::streamsize>(head.size()));
            // Trimmed to the bytes actually read, as the file may be shorter than the buffer. The
            // marker is only sought in this first part, so it must stay near the top of the page.
            head.resize(static_cast<std::size_t>(existing.gcount()));
            if (head.find(kGenerator) == std::string::npos) {
                *error = "already exists and is not a contact sheet";
                return false;
            }
        }
    }
    nlohmann::json library = nlohmann::json::array();
    for (const SheetCard& c : cards) {
        // The keys are the field names kScript reads. The picture URL is encoded here, from the
        // original bytes, because dump replaces invalid UTF-8 in the thumbnail path and the script
        // could not recover the file name.
        library.push_back({{"file", c.file},
                           {"name", c.name},
                           {"size", c.size},
                           {"faces", c.faces},
                           {"voxels", c.voxels},
                           {"materials", c.materials},
                           {"verifies", c.verifies},
                           {"fault", c.fault},
                           {"thumbnail", c.thumbnail},
                           {"picture", UrlPath(c.thumbnail)},
                           {"thumbnailError", c.thumbnailError}});
    }
    // Replacing invalid UTF-8 keeps one odd file name from making dump throw and losing the whole
    // sheet. The backslash added below is a valid JSON escape, so the script reads the original
    // text back.
    std::string data = library.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Inside a script element no "</" may appear.
    for (std::size_t at = 0; (at = data.find("</", at)) != std::string::npos; at += 3) data.replace(at, 2, "<\\/");
    const std::string name = HtmlText(title);
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Placed ahead of the title and the card data, so their length cannot push the marker out of
    // the part that WriteSheet searches next time.
    page += std::string(kGenerator) + "\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>" + name + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    page += "<header><h1>" + name + "</h1><span id=\"count\"></span>\n";
    page += "<input id=\"filter\" type=\"search\" placeholder=\"Filter by name or material\" aria-label=\"Filter\">\n";
    page +=
        "<label>Sort <select id=\"sort\"><option value=\"name\">name</option><option value=\"faces\">faces</option>"
        "<option value=\"size\">size</option></select></label></header>\n";
    page += "<main id=\"cards\"></main>\n";
    page +=
        "<dialog id=\"detail\"><button id=\"close\" aria-label=\"Close\">&times;</button>"
        "<img id=\"big\" alt=\"\"><table id=\"facts\"></table></dialog>\n";
    // The JSON type makes this an inert data block that the browser does not run. It comes before
    // the script because that parses it as soon as it starts.
    page += "<script type=\"application/json\" id=\"library\">" + data + "</script>\n";
    page += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";

    convert::PendingOutput pending;
    // The page is built in full before any output begins, and it is written to the pending path
    // rather than to out directly.
    if (!pending.Begin(out, true, error)) return false;
    {
        std::ofstream file(pending.WritePath(), std::ios::binary);
        file << page;
        file.flush();
        // Flushing first brings out errors for data still in the stream's buffer, so a short write
        // is noticed before Commit.
        if (!file) {
            *error = "cannot write";
            return false;
        }
    }
    // Reached only after a successful write, and with the stream already closed by the end of its
    // block.
    return pending.Commit(error);
}

bool WriteLibrarySheet(const std::string& destination, int thumbnailSize, std::string* page, std::size_t* cards,
                       std::string* error) {
    // A size of 0 or less becomes 256 here, so this route always asks for pictures, unlike a
    // direct call to InspectCard. A folder without meshes still gets a page, with no cards.
    std::vector<SheetCard> found;
    for (const std::string& mesh : FindMeshFiles(destination))
        found.push_back(InspectCard(mesh, destination, thumbnailSize > 0 ? thumbnailSize : 256));
    *page = destination + "/sheet.html";
    *cards = found.size();
    // The page path and card count are set before this call, so the caller has them even when
    // writing fails. The title is the last part of the destination: "/data/torus" gives "torus".
    return WriteSheet(found, *page, fs::path(destination).filename().string(), error);
}

}  // namespace vrmesh
