#pragma once
// A reference to a named asset (a prefab, later sprites, clips, materials). Scene data
// holds the name; loading resolves it through the loader registered for the asset type.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"

namespace eng {

template <class A>
struct Asset {
  std::string name;
  std::shared_ptr<const A> ptr;

  const A* get() const { return ptr.get(); }
  const A* operator->() const { return ptr.get(); }
  explicit operator bool() const { return ptr != nullptr; }
};

// Per asset type: its name in messages and the loader the engine installs for its content.
template <class A>
struct AssetKind {
  static inline const char* name = "asset";
  // Returns null and fills `error` when there is no such asset or it is broken.
  static inline std::function<std::shared_ptr<const A>(std::string_view, std::string&)> loader;

  static Asset<A> load(std::string_view assetName, std::string& error) {
    Asset<A> a;
    a.name = std::string(assetName);
    if (!loader) {
      error = std::string("no loader for ") + name + " assets";
      return a;
    }
    a.ptr = loader(assetName, error);
    return a;
  }
};

template <class A>
struct TypeOf<Asset<A>> {
  static const TypeInfo* get() {
    static const TypeInfo t{
        .kind = TypeKind::Asset,
        .name = "asset",
        .copyFn = [](void* d, const void* s, const CopyContext&) { *static_cast<Asset<A>*>(d) = *static_cast<const Asset<A>*>(s); },
        .assetName = [](const void* v) -> const std::string& { return static_cast<const Asset<A>*>(v)->name; },
        .assetLoad =
            [](void* v, const std::string& name, std::string& error) {
              auto& out = *static_cast<Asset<A>*>(v);
              if (name.empty()) {
                out = Asset<A>();
                return true;
              }
              out = AssetKind<A>::load(name, error);
              return bool(out);
            },
        .assetKindName = [] { return AssetKind<A>::name; },
    };
    return &t;
  }
};

}  // namespace eng
