/*
 * Reads the XML application descriptor. parse() checks the document, then keeps its namespace and
 * whole text; load() does this for a file and puts the path before each error. The parsed tree is
 * not kept, so value() parses the stored text again on each call, while runtimeVersion() only cuts
 * the stored namespace.
 */
#include "platform/device/AppDescriptor.h"

#include <pugixml.hpp>

#include "platform/core/FileText.h"

namespace pelmo {

Result<AppDescriptor> AppDescriptor::parse(const std::string& xml) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
    if (!r) return Result<AppDescriptor>::failure(std::string("bad XML at byte ") + std::to_string(r.offset) + ": " + r.description());
    pugi::xml_node root = doc.document_element();
    if (!root || std::string(root.name()) != "application") return Result<AppDescriptor>::failure("the root element must be <application>");
    AppDescriptor d;
    d.namespaceUri = root.attribute("xmlns").value();
    // pugixml reads a missing attribute as an empty string, so an absent and an empty xmlns both
    // fail here.
    if (d.namespaceUri.empty()) return Result<AppDescriptor>::failure("<application> has no xmlns namespace");
    d.text = xml;
    return d;
}

Result<AppDescriptor> AppDescriptor::load(const std::string& path) {
    Result<std::string> text = readFile(path);
    if (!text) return Result<AppDescriptor>::failure(path + ": cannot be read");
    Result<AppDescriptor> d = parse(text.value());
    if (!d) return Result<AppDescriptor>::failure(path + ": " + d.error());
    return d;
}

std::string AppDescriptor::runtimeVersion() const {
    std::size_t slash = namespaceUri.find_last_of('/');
    return slash == std::string::npos ? std::string() : namespaceUri.substr(slash + 1);
}

std::string AppDescriptor::value(const std::string& path) const {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) return "";
    pugi::xml_node node = doc.document_element();
    std::size_t start = 0;
    // One step a pass: "a/b" finds `a` under the root, then `b` under `a`. A missing step makes
    // `node` null, which ends the loop and gives "".
    while (node && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string step = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = node.child(step.c_str());
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return node ? node.text().get() : "";
}

}  // namespace pelmo
