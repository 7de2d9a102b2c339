"""A small stock keeper: reading orders, checking them, and a binary search."""


def binary_search(items, wanted):
    """The index of wanted in the sorted list items, or -1."""
    low, high = 0, len(items) - 1
    while low <= high:
        middle = (low + high) // 2
        if items[middle] == wanted:
            return middle
        elif items[middle] < wanted:
            low = middle + 1
        else:
            high = middle - 1
    return -1


def read_orders(path, stock):
    orders = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, count = line.split(",")
            try:
                wanted = int(count)
            except ValueError:
                print(f"not a number: {count}")
                continue
            match stock.get(name):
                case None:
                    print("unknown item", name)
                case have if have < wanted:
                    orders.append((name, have))
                case _:
                    orders.append((name, wanted))
    return orders


def ask_quantity(prompt):
    while True:
        answer = input(prompt)
        if answer.isdigit():
            return int(answer)
        print("Please give a whole number.")
        if answer == "q":
            break


class Shelf:
    def __init__(self, size):
        self.size = size
        self.items = []

    def put(self, item):
        if len(self.items) >= self.size:
            raise OverflowError("the shelf is full")
        self.items.append(item)
