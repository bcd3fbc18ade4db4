#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace notify
{

// Those told of a model's changes, in the order they subscribed. An observer may unsubscribe
// (itself or another) while it is told: the ones subscribed when the telling began are told.
template <typename Change> class Observers
{
  public:
    using Observer = std::function<void(Change)>;

    // Returns what Unsubscribe takes.
    int Subscribe(Observer observer)
    {
        const int subscription = m_next++;
        m_observers.emplace_back(subscription, std::move(observer));
        return subscription;
    }

    void Unsubscribe(int subscription)
    {
        std::erase_if(m_observers,
                      [subscription](const auto &entry) { return entry.first == subscription; });
    }

    void Tell(Change change) const
    {
        const auto observers = m_observers;
        for (const auto &[subscription, observer] : observers)
            observer(change);
    }

  private:
    int m_next = 1;
    std::vector<std::pair<int, Observer>> m_observers;
};

} // namespace notify
