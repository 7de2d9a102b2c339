def f():
    """doc"""
    # note
    while True:
        if x: break
    match y:
        case 1:
            pass
    try:
        pass
    except* E:
        pass
