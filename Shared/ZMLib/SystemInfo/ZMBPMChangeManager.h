#pragma once
// The tempo-client list: effects whose buffers or coefficients depend on the
// tempo or the sample rate register here and are told about changes in
// registration order. Clients are not owned; duplicates are not checked.
//
// The list is written against its client type so that the informing loops
// are compiled only where the client class is complete; ZMBPMChangeManager
// is the list of effects.
#include <cstddef>
#include <vector>

class ZMEffect;

template <class Client>
class ZMTempoClientList {
public:
    ZMTempoClientList() = default;
    ZMTempoClientList(const ZMTempoClientList&) = delete;
    ZMTempoClientList& operator=(const ZMTempoClientList&) = delete;

    // [main] At effect construction. Appends the client.
    void addClient(Client* client) { clients.push_back(client); }

    // [main] At effect destruction. Removes the first entry equal to the
    // client, keeping the order of the rest; absent clients are ignored.
    void removeClient(Client* client) {
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            if (*it == client) {
                clients.erase(it);
                return;
            }
        }
    }

    // [any]
    bool isInside(const Client* client) const {
        for (const Client* c : clients)
            if (c == client)
                return true;
        return false;
    }

    // Calls onBPMChange() / onSRATEChange() on every client in list order.
    // Thread of the tempo or sample-rate change (main or audio thread).
    void informClientsBPM() {
        for (Client* c : clients)
            c->onBPMChange();
    }
    void informClientsSRate() {
        for (Client* c : clients)
            c->onSRATEChange();
    }

    std::size_t getNumClients() const { return clients.size(); }
    Client* getClient(std::size_t i) const { return clients[i]; }

private:
    std::vector<Client*> clients;
};

class ZMBPMChangeManager : public ZMTempoClientList<ZMEffect> {};
