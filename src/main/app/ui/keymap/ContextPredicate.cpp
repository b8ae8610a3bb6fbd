#include "app/ui/keymap/ContextPredicate.h"

#include <fmt/format.h>

namespace marvokel::keymap {
namespace {

using NodePtr = std::shared_ptr<const ContextPredicate::Node>;
using Node = ContextPredicate::Node;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<NodePtr, std::string> parse() {
    auto node = parse_any();
    if (!node) return node;
    skip_space();
    if (pos_ != text_.size()) return error("unexpected text");
    return node;
  }

 private:
  std::unexpected<std::string> error(std::string_view what) const {
    return std::unexpected(fmt::format("{} at {} in '{}'", what, pos_, text_));
  }

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  bool take(std::string_view token) {
    skip_space();
    if (text_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }

  std::expected<NodePtr, std::string> parse_any() {
    return parse_list("||", Node::Kind::any, [this] { return parse_all(); });
  }
  std::expected<NodePtr, std::string> parse_all() {
    return parse_list("&&", Node::Kind::all, [this] { return parse_unary(); });
  }

  template <typename Next>
  std::expected<NodePtr, std::string> parse_list(std::string_view op, Node::Kind kind, Next next) {
    auto first = next();
    if (!first) return first;
    if (!take(op)) return first;
    auto list = std::make_shared<Node>();
    list->kind = kind;
    list->children.push_back(*first);
    do {
      auto more = next();
      if (!more) return more;
      list->children.push_back(*more);
    } while (take(op));
    return list;
  }

  std::expected<NodePtr, std::string> parse_unary() {
    if (take("!")) {
      auto operand = parse_unary();
      if (!operand) return operand;
      auto node = std::make_shared<Node>();
      node->kind = Node::Kind::negate;
      node->children.push_back(*operand);
      return node;
    }
    if (take("(")) {
      auto inner = parse_any();
      if (!inner) return inner;
      if (!take(")")) return error("missing ')'");
      return inner;
    }
    skip_space();
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (!word) break;
      ++pos_;
    }
    if (pos_ == start) return error("expected a context name");
    auto node = std::make_shared<Node>();
    node->name = std::string(text_.substr(start, pos_ - start));
    return node;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool eval_node(const Node& node, const std::set<std::string, std::less<>>& contexts) {
  switch (node.kind) {
    case Node::Kind::name:
      return contexts.contains(node.name);
    case Node::Kind::negate:
      return !eval_node(*node.children.front(), contexts);
    case Node::Kind::all:
      for (const auto& child : node.children) {
        if (!eval_node(*child, contexts)) return false;
      }
      return true;
    case Node::Kind::any:
      for (const auto& child : node.children) {
        if (eval_node(*child, contexts)) return true;
      }
      return false;
  }
  return false;
}

}  // namespace

std::expected<std::shared_ptr<const ContextPredicate>, std::string> ContextPredicate::parse(std::string_view text) {
  auto root = Parser(text).parse();
  if (!root) return std::unexpected(root.error());
  auto predicate = std::make_shared<ContextPredicate>();
  predicate->text_ = std::string(text);
  predicate->root_ = *root;
  return predicate;
}

bool ContextPredicate::eval(const std::set<std::string, std::less<>>& contexts) const {
  return eval_node(*root_, contexts);
}

}  // namespace marvokel::keymap
