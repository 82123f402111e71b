int main()
{
  int x=3; int a[4] = {1, 2-1, 3}; int k=0;
  while (x && k < 5) {
    x=x-1;
    k=k+1;
  }
  if (!x) {
    k=a[k-2];
  }
  x=x+0;
}
